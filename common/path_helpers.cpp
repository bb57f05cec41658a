/*
 * Splits paths by text alone and compares files through stat. The splitting functions share two
 * positions, where the name starts and where the extension starts, so they agree on every cut.
 */
#include "common/path_helpers.h"

#include <sys/stat.h>

namespace colvanta {
namespace {

std::size_t NameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t ExtensionStart(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name doesn't count: in "a.b/report" the dot at 1 lies before the name at
    // 4, so the extension starts at the end and is empty.
    return dot == std::string_view::npos || dot < NameStart(path) ? path.size() : dot;
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path) {
    const std::size_t start = NameStart(path);
    if (start == 0) return {};
    // For "/a" the slash is the root itself and must stay; "out/a" gives "out".
    if (start == 1) return "/";
    return std::string(path.substr(0, start - 1));
}

std::string ExtractFileExt(std::string_view path) {
    return std::string(path.substr(ExtensionStart(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    // With no extension the whole path is kept, so the new one is appended.
    std::string result(path.substr(0, ExtensionStart(path)));
    result += extension;
    return result;
}

std::string LowerCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace colvanta

namespace colvanta {

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // If either path can't be read the answer is false, even for two equal texts.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace colvanta
