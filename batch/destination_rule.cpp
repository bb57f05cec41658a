#include "batch/destination_rule.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/text_between.h"
#include "common/translate.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace colvanta {
namespace {

// The folder an output goes to, with the output's name; empty when the rule names none.
std::string FolderDestination(const std::string& source, std::string folderPart,
                              const std::string& ext, const std::string& root,
                              const DestinationContext& context) {
    if (folderPart == SameFilePathMarker()) return ChangeFileExt(source, ext);
    if (folderPart.empty()) return {};
    const std::string name = ChangeFileExt(ExtractFileName(source), ext);
    std::string dir = folderPart.front() == '/'
                          ? folderPart
                          : WithTrailingSlash(context.currentDirectory) + folderPart;
    dir = WithTrailingSlash(dir);
    if (!root.empty()) {
        // The source's folders below the root; the root is taken off the start only, so
        // that a folder of the same name further down stays.
        const std::string rootFolder = WithTrailingSlash(root);
        const std::string sourceFolder = ExtractFilePath(source);
        // Byte for byte, as Linux tells /data/In from /data/in.
        if (!sourceFolder.starts_with(rootFolder)) {
            context.ui.ShowMessage(Translate("Error, Cann't get same file tree!"),
                                   MessageKind::Error);
            return {};
        }
        dir += sourceFolder.substr(rootFolder.size());
    }
    ForceFolders(dir);
    return dir + name;
}

// Creates the folders of a result named by a pattern. A result without any folder, or a
// relative one whose first folder is missing here, cannot be made.
void ForcePatternFolders(const std::string& result, const std::string& currentDirectory) {
    const std::string folder = ExtractFilePath(result);
    if (folder.empty()) throw Failure(Translate("Unable to create directory"));
    if (folder.front() != '/') {
        const std::string first = folder.substr(0, folder.find('/'));
        if (!IsFolder(WithTrailingSlash(currentDirectory) + first)) {
            throw Failure(Translate("Unable to create directory"));
        }
        ForceFolders(WithTrailingSlash(currentDirectory) + folder);
        return;
    }
    ForceFolders(folder);
}

// Throws when `result` lies outside `folder` (the current directory when empty), as a
// pattern with ".." would make it.
void RefuseOutside(const std::string& result, const std::string& folder,
                   const std::string& currentDirectory) {
    auto absolute = [&](const std::string& path) {
        std::filesystem::path full(path);
        if (full.is_relative()) full = std::filesystem::path(currentDirectory) / full;
        return full.lexically_normal();
    };
    const std::filesystem::path inside = absolute(folder.empty() ? "./" : folder);
    const std::filesystem::path target = absolute(result);
    const auto [end, unused] =
        std::mismatch(inside.begin(), inside.end(), target.begin(), target.end());
    const bool within =
        std::all_of(end, inside.end(), [](const auto& part) { return part.empty(); });
    if (!within || target.filename().empty() || target.filename() == "..") {
        throw Failure(FormatTranslated("The destination %s lies outside the folder %s", result,
                                       inside.string()));
    }
}

}  // namespace

std::string DisplayRule(const std::string& rule) {
    std::string shown = rule;
    for (const std::string& marker :
         {SameFileTreeMarker(), SpecifiedFileMarker(), SameFilePathMarker()}) {
        const std::string translated = Translate(marker);
        if (translated == marker) continue;
        for (std::size_t at = shown.find(marker); at != std::string::npos;
             at = shown.find(marker, at + translated.size())) {
            shown.replace(at, marker.size(), translated);
        }
    }
    return shown;
}

std::string SameFilePathMarker() {
    return N_("Same File Path");
}

std::string SameFileTreeMarker() {
    return N_("[With Same File Tree]");
}

std::string SpecifiedFileMarker() {
    return N_("[Specified File]");
}

void ForceFolders(const std::string& folder) {
    for (std::size_t at = folder.find('/', 1); at != std::string::npos;
         at = folder.find('/', at + 1)) {
        mkdir(folder.substr(0, at).c_str(), 0777);
    }
    if (!folder.empty() && folder.back() != '/') mkdir(folder.c_str(), 0777);
}

std::string ResolveDestination(const std::string& source, const std::string& rule,
                               const std::string& ext, const std::string& root,
                               const DestinationContext& context) {
    const std::string marker = SpecifiedFileMarker();
    const bool hasPattern = rule.find(marker) != std::string::npos;
    const std::string pattern = hasPattern ? TextBetween(rule, marker, "", false) : std::string();
    std::string folderPart = TextBetween(rule, "", marker, false);
    const std::string treeMarker = SameFileTreeMarker();
    if (folderPart.find(treeMarker) != std::string::npos) folderPart.erase(0, treeMarker.size());

    const std::string base = FolderDestination(source, folderPart, ext, root, context);
    if (pattern.empty()) return base;

    std::string name = FormatDateTime(pattern, context.now, context.regional);
    // "\" separates sub-folders in a pattern; "/" is the separator here. The source's
    // name goes in only afterwards: a "\" in it is a character of the name, so that no
    // name adds folders to the destination.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const std::string sourceName = ChangeFileExt(ExtractFileName(source), "");
    for (std::size_t at = 0; (at = name.find('*', at)) != std::string::npos;
         at += sourceName.size()) {
        name.replace(at, 1, sourceName);
    }
    const std::string folder = ExtractFilePath(base);
    std::string result = folder + name;
    if (LowerCaseAscii(ExtractFileExt(name)) != LowerCaseAscii(ext)) result += ext;
    RefuseOutside(result, folder, context.currentDirectory);
    ForcePatternFolders(result, context.currentDirectory);
    return result;
}

}  // namespace colvanta
