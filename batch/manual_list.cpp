/*
 * Builds the rows of the manual list and turns them, and what happened to them, into text.
 * AddListEntry looks up a path once and fills a row from that result: a folder gets its options
 * packed into one string, a file gets its size and time. EntryIncludesSubFolders, EntryFilter and
 * EntryExcludeWords take that string apart again, so the format written by SubFolderText and these
 * readers must change together.
 */
#include "batch/manual_list.h"

#include "batch/source_readiness.h"

#include "common/date_time_format.h"
#include "common/path_helpers.h"
#include "common/text_between.h"
#include "common/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace colvanta {
namespace {

// N_ marks the word for translation but leaves it in English, because rows are later recognised by
// this exact prefix.
std::string ConvertWord() {
    return N_("Convert");
}

std::string NoConvertWord() {
    return N_("No Convert");
}

// The file's size when it can be opened for reading, "0" otherwise.
std::string SizeText(const std::string& path, const struct stat& st) {
    // The descriptor only proves the file can be read; the size comes from the caller's stat.
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "0";
    close(fd);
    return std::to_string(st.st_size);
}

std::string ModifiedText(const struct stat& st, const RegionalSettings& regional) {
    std::tm parts{};
    localtime_r(&st.st_mtim.tv_sec, &parts);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    const LocalTime t{parts.tm_year + 1900,
                      parts.tm_mon + 1,
                      parts.tm_mday,
                      parts.tm_hour,
                      parts.tm_min,
                      parts.tm_sec,
                      0,
                      parts.tm_wday};
    return FormatDateTime(regional.shortDateFormat, t, regional) + "  " +
           FormatDateTime(regional.shortTimeFormat, t, regional);
}

}  // namespace

std::string DefaultTypeName(const std::string& path, bool isFolder) {
    if (isFolder) return Translate("Folder");
    std::string extension = ExtractFileExt(path);
    if (extension.size() <= 1) return Translate("File");
    // toupper is undefined for negative values, which a plain char holding a non-ASCII byte can
    // have.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension.substr(1) + " " + Translate("File");
}

std::string DisplaySubFolderText(const std::string& text) {
    for (const std::string& word : {NoConvertWord(), ConvertWord()}) {
        // Only the leading word is swapped; the filter and exclude words after it stay as stored.
        // Text that starts with neither word, such as a file entry's empty one, comes back
        // unchanged.
        if (text.rfind(word, 0) == 0) return Translate(word) + text.substr(word.size());
    }
    return text;
}

std::string SubFolderText(bool includeSubFolders, const std::string& filter,
                          const std::string& excludeWords) {
    // With sub-folders on, filter "*.prn" and exclude words "old" this gives
    // "Convert(*.prn)<-old->".
    std::string text = (includeSubFolders ? ConvertWord() : NoConvertWord()) + "(" + filter + ")";
    if (!excludeWords.empty()) text += "<-" + excludeWords + "->";
    return text;
}

bool EntryIncludesSubFolders(const ManualListEntry& entry) {
    // The word must stand at position 0: "No Convert(...)" holds it too, at position 3. A file
    // entry's empty text gives false.
    return entry.SubFolderText.rfind(ConvertWord(), 0) == 0;
}

std::string EntryFilter(const ManualListEntry& entry) {
    return TextBetween(entry.SubFolderText, "(", ")", true);
}

std::string EntryExcludeWords(const ManualListEntry& entry) {
    return TextBetween(entry.SubFolderText, "<-", "->", true);
}

bool AddListEntry(ManualList& list, bool checked, const std::string& path, const std::string& rule,
                  const std::string& filter, const std::string& excludeWords,
                  bool includeSubFolders, UserInterface& ui, const RegionalSettings& regional,
                  const TypeNamer& typeName) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is added as a folder and a dangling link
    // is refused.
    if (stat(path.c_str(), &st) != 0) {
        ui.ShowMessage(FormatTranslated("Error, \"%s\" is not exists!", path), MessageKind::Error);
        return false;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    // Only files are refused for their name; a folder with such a name is still added.
    if (!isFolder && IsTemporaryName(path)) return false;

    ManualListEntry entry;
    entry.Checked = checked;
    entry.SourcePath = path;
    entry.Rule = rule;
    entry.TypeName = typeName(path, isFolder).substr(0, 80);
    // For a file the filter, exclude words and sub-folder flag are ignored, and SubFolderText
    // stays empty.
    if (isFolder) {
        entry.SubFolderText = SubFolderText(includeSubFolders, filter, excludeWords);
    } else {
        entry.SizeText = SizeText(path, st);
        entry.ModifiedText = ModifiedText(st, regional);
    }
    list.entries.push_back(std::move(entry));
    return true;
}

std::string ListCountsText(const ManualList& list) {
    const auto ticked = std::count_if(list.entries.begin(), list.entries.end(),
                                      [](const ManualListEntry& e) { return e.Checked; });
    return FormatTranslated("Total %d files, %d selected", list.entries.size(), ticked);
}

std::string OutcomeText(const EntryOutcome& outcome) {
    const int converted = outcome.converted;
    const int failed = outcome.failed;
    // A count of one is left out when it stands alone: 1 and 0 give "converted", 0 and 2 give "2
    // failed", but 1 and 1 give "1 converted, 1 failed".
    if (failed == 0 && converted == 0) return "";
    if (failed == 0)
        return converted == 1 ? Translate("converted")
                              : FormatTranslated("%d converted", converted);
    if (converted == 0)
        return failed == 1 ? Translate("failed") : FormatTranslated("%d failed", failed);
    return FormatTranslated("%d converted, %d failed", converted, failed);
}

std::string NothingToConvertText(const ManualList& list) {
    if (list.entries.empty())
        return Translate("There is nothing to convert: add files or folders to the list first.");
    for (const ManualListEntry& entry : list.entries) {
        if (entry.Checked) return "";
    }
    return Translate("There is nothing to convert: tick the entries to convert first.");
}

}  // namespace colvanta
