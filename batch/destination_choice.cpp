#include "batch/destination_choice.h"

#include "batch/destination_rule.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <algorithm>

namespace colvanta {
namespace {

std::string WithoutLeadingBlanks(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    return text.substr(first);
}

}  // namespace

std::string GetDestinationRule(const DestinationChoice& choice) {
    std::string rule;
    if (choice.sameFilePath) {
        rule = SameFilePathMarker();
    } else {
        rule = choice.sameTree ? SameFileTreeMarker() + choice.folder : choice.folder;
    }
    const std::string pattern = WithoutLeadingBlanks(choice.pattern);
    if (!pattern.empty() && pattern != "*") rule += SpecifiedFileMarker() + pattern;
    return rule;
}

DestinationChoice LoadDestinationRule(const std::string& rule, DestinationChoice shown) {
    std::string base = rule;
    shown.pattern = "*";
    if (const std::size_t at = rule.find(SpecifiedFileMarker()); at != std::string::npos) {
        base = rule.substr(0, at);
        shown.pattern = rule.substr(at + SpecifiedFileMarker().size());
    }
    if (base == SameFilePathMarker()) {
        shown.sameFilePath = true;
    } else if (base.rfind(SameFileTreeMarker(), 0) == 0) {
        shown.sameFilePath = false;
        shown.folder = base.substr(SameFileTreeMarker().size());
        shown.sameTree = true;
    } else if (!base.empty()) {
        shown.sameFilePath = false;
        shown.folder = base;
        shown.sameTree = false;
    }
    return shown;
}

std::vector<std::string> CheckDestinationDialog(const DestinationChoice& choice) {
    if (GetDestinationRule(choice).empty())
        return {Translate("Destination File Path can not be empty!")};
    return {};
}

std::vector<std::string> CheckFolderDialog(const std::string& sourcePath,
                                           const DestinationChoice& choice) {
    std::vector<std::string> errors;
    if (sourcePath.empty()) errors.push_back(Translate("Source File Path can not be empty!"));
    const std::string rule = GetDestinationRule(choice);
    if (rule.empty() || rule == SameFileTreeMarker()) {
        errors.push_back(Translate("Destination File Path can not be empty!"));
    }
    return errors;
}

std::string PatternPreview(const std::string& pattern, const LocalTime& now,
                           const RegionalSettings& regional) {
    if (pattern == "*") return Translate("=the file name without file extension");
    return "=" + FormatDateTime(pattern, now, regional);
}

std::vector<std::string> DestinationPatternItems() {
    return {"*",
            "mmddyy*",
            "*mmddyy",
            "mmddyyyy*",
            "*mmddyyyy",
            "*mm_dd_yyyy",
            "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"};
}

void RememberInHistory(std::vector<std::string>& items, const std::string& text) {
    const std::string lower = LowerCaseAscii(text);
    const bool known = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
        return LowerCaseAscii(item) == lower;
    });
    if (!known) items.insert(items.begin(), text);
}

std::vector<std::string> DestinationPatternHelp() {
    const char* const lines[] = {
        "You can use below formats to set the file name with date and time",
        "(include day,month,year,hour,minute,second etc), and can use the",
        "directory separator character \\ to include directory in file name.",
        "",
        "The following format specifiers are supported:",
        "",
        "Specifier\tmeans",
        "*       means the file name without file extension.",
        "\\       means the directory separator character.",
        "c\tmeans the date using the format given by the short date format,",
        "\tfollowed by the time using the format given by the long time format.",
        "\tThe time is not displayed if the date-time value indicates midnight precisely.",
        "d\tmeans the day as a number without a leading zero (1-31).",
        "dd\tmeans the day as a number with a leading zero (01-31).",
        "ddd\tmeans the day as an abbreviation (Sun-Sat).",
        "dddd\tmeans the day as a full name (Sunday-Saturday).",
        "ddddd\tmeans the date using the format given by the short date format.",
        "dddddd\tmeans the date using the format given by the long date format.",
        "m\tmeans the month as a number without a leading zero (1-12). If the m",
        "\tspecifier immediately follows an h or hh specifier, the minute rather",
        "\tthan the month is displayed.",
        "mm\tmeans the month as a number with a leading zero (01-12). If the mm",
        "\tspecifier immediately follows an h or hh specifier, the minute rather",
        "\tthan the month is displayed.",
        "mmm\tmeans the month as an abbreviation (Jan-Dec).",
        "mmmm\tmeans the month as a full name (January-December).",
        "yy\tmeans the year as a two-digit number (00-99).",
        "yyyy\tmeans the year as a four-digit number (0000-9999).",
        "h\tmeans the hour without a leading zero (0-23).",
        "hh\tmeans the hour with a leading zero (00-23).",
        "n\tmeans the minute without a leading zero (0-59).",
        "nn\tmeans the minute with a leading zero (00-59).",
        "s\tmeans the second without a leading zero (0-59).",
        "ss\tmeans the second with a leading zero (00-59).",
        "z\tmeans the millisecond without a leading zero (0-999).",
        "zzz\tmeans the millisecond with a leading zero (000-999).",
        "t\tmeans the time using the format given by the short time format.",
        "tt\tmeans the time using the format given by the long time format.",
        "am/pm\tUses the 12-hour clock for the preceding h or hh specifier, and",
        "\tdisplays 'am' for any hour before noon, and 'pm' for any hour after",
        "\tnoon. The am/pm specifier can use lower, upper, or mixed case, and",
        "\tthe result is displayed accordingly.",
        "a/p\tUses the 12-hour clock for the preceding h or hh specifier, and",
        "\tdisplays 'a' for any hour before noon, and 'p' for any hour after",
        "\tnoon. The a/p specifier can use lower, upper, or mixed case, and the",
        "\tresult is displayed accordingly.",
        "ampm\tUses the 12-hour clock for the preceding h or hh specifier, and",
        "\tdisplays the contents of the morning designator for any hour before",
        "\tnoon, and the contents of the afternoon designator for any hour after",
        "\tnoon.",
        "/\tmeans the date separator character given by the regional settings.",
        ":\tmeans the time separator character given by the regional settings.",
        "'xx'    Characters enclosed in single quotes are displayed",
        "        as-is, and do not affect formatting.",
        "\"xx\"    Characters enclosed in double quotes are displayed",
        "        as-is, and do not affect formatting.",
    };
    std::vector<std::string> help;
    for (const char* line : lines) help.push_back(Translate(line));
    return help;
}

}  // namespace colvanta
