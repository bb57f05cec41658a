/*
 * Turns the state of the destination controls into one line of rule text and such text back into
 * controls. A rule is a folder part, optionally followed by a marker and a name pattern; both
 * directions take their markers from the destination rule code, so the two must stay in step. The
 * two OK checks build the rule first and judge that text, not the separate controls. The preview,
 * pattern items, help and history serve the pattern and edit boxes and touch no rule. Nothing here
 * keeps state: callers pass everything in and keep what comes back.
 */
#include "batch/destination_choice.h"

#include "batch/destination_rule.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <algorithm>

namespace colvanta {
namespace {

// Drops every leading byte up to 0x20, so tabs and other control characters go as well as spaces.
// Trailing blanks stay.
std::string WithoutLeadingBlanks(const std::string& text) {
    // The cast in the loop keeps bytes of 0x80 and above, as in UTF-8 names, from comparing as
    // negative and being taken for blanks.
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    // For a text of blanks alone, `first` equals the size, and substr then gives an empty string
    // rather than throwing.
    return text.substr(first);
}

}  // namespace

// Folder "/out" with the tree tick and pattern " mmddyy*" gives "[With Same File
// Tree]/out[Specified File]mmddyy*". The result is empty only when the folder option has no
// folder, no tick and no real pattern.
std::string GetDestinationRule(const DestinationChoice& choice) {
    std::string rule;
    // The same-path option wins over the folder and the tick, which may still hold values from an
    // earlier choice.
    if (choice.sameFilePath) {
        rule = SameFilePathMarker();
    } else {
        rule = choice.sameTree ? SameFileTreeMarker() + choice.folder : choice.folder;
    }
    // Blanks are removed before the comparison, so "  *" counts as the plain "*". Both "*" and an
    // empty pattern mean the unchanged name and leave the marker out.
    const std::string pattern = WithoutLeadingBlanks(choice.pattern);
    if (!pattern.empty() && pattern != "*") rule += SpecifiedFileMarker() + pattern;
    return rule;
}

// `shown` is a copy of the caller's controls. Fields that the rule says nothing about keep their
// values in it, and the caller's own object is not touched.
DestinationChoice LoadDestinationRule(const std::string& rule, DestinationChoice shown) {
    std::string base = rule;
    shown.pattern = "*";
    // The first marker splits the rule, so a second one stays in the pattern: "/a[Specified
    // File]x[Specified File]y" loads as folder "/a" and pattern "x[Specified File]y".
    if (const std::size_t at = rule.find(SpecifiedFileMarker()); at != std::string::npos) {
        base = rule.substr(0, at);
        shown.pattern = rule.substr(at + SpecifiedFileMarker().size());
    }
    // The whole part must equal this marker, whereas the tree marker below need only stand at the
    // start. The folder and tick are kept here, so they reappear if the user switches back to the
    // folder option.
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

// A pattern alone makes the rule non-empty and is accepted even with an empty folder box.
std::vector<std::string> CheckDestinationDialog(const DestinationChoice& choice) {
    if (GetDestinationRule(choice).empty())
        return {Translate("Destination File Path can not be empty!")};
    return {};
}

// Collects both problems instead of stopping at the first, with the source's text ahead of the
// destination's.
std::vector<std::string> CheckFolderDialog(const std::string& sourcePath,
                                           const DestinationChoice& choice) {
    std::vector<std::string> errors;
    if (sourcePath.empty()) errors.push_back(Translate("Source File Path can not be empty!"));
    const std::string rule = GetDestinationRule(choice);
    // With the tree tick on and the folder box empty, the rule is the bare tree marker: not empty,
    // yet it names no folder, so it is refused too.
    if (rule.empty() || rule == SameFileTreeMarker()) {
        errors.push_back(Translate("Destination File Path can not be empty!"));
    }
    return errors;
}

// Only an exact "*" gets the explanatory text. Leading blanks are not removed here, so " *"
// previews as "= *", while "mmddyy*" on 7 March 2024 previews as "=030724*".
std::string PatternPreview(const std::string& pattern, const LocalTime& now,
                           const RegionalSettings& regional) {
    if (pattern == "*") return Translate("=the file name without file extension");
    return "=" + FormatDateTime(pattern, now, regional);
}

// The last item shows folders in a pattern: "dir1" is quoted because bare letters such as "d"
// would be read as date fields.
std::vector<std::string> DestinationPatternItems() {
    return {"*",
            "mmddyy*",
            "*mmddyy",
            "mmddyyyy*",
            "*mmddyyyy",
            "*mm_dd_yyyy",
            "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"};
}

// A known text keeps its place and its first spelling; it is not moved to the front. The list is
// not capped here, and an empty text is remembered like another.
void RememberInHistory(std::vector<std::string>& items, const std::string& text) {
    const std::string lower = LowerCaseAscii(text);
    const bool known = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
        return LowerCaseAscii(item) == lower;
    });
    if (!known) items.insert(items.begin(), text);
}

std::vector<std::string> DestinationPatternHelp() {
    // The table holds the untranslated lines, with N_ marking them as messages; an empty entry is
    // a blank line of the help.
    const char* const lines[] = {
        N_("You can use below formats to set the file name with date and time"),
        N_("(include day,month,year,hour,minute,second etc), and can use the"),
        N_("directory separator character \\ to include directory in file name."),
        "",
        N_("The following format specifiers are supported:"),
        "",
        N_("Specifier\tmeans"),
        N_("*       means the file name without file extension."),
        N_("\\       means the directory separator character."),
        N_("c\tmeans the date using the format given by the short date format,"),
        N_("\tfollowed by the time using the format given by the long time format."),
        N_("\tThe time is not displayed if the date-time value indicates midnight precisely."),
        N_("d\tmeans the day as a number without a leading zero (1-31)."),
        N_("dd\tmeans the day as a number with a leading zero (01-31)."),
        N_("ddd\tmeans the day as an abbreviation (Sun-Sat)."),
        N_("dddd\tmeans the day as a full name (Sunday-Saturday)."),
        N_("ddddd\tmeans the date using the format given by the short date format."),
        N_("dddddd\tmeans the date using the format given by the long date format."),
        N_("m\tmeans the month as a number without a leading zero (1-12). If the m"),
        N_("\tspecifier immediately follows an h or hh specifier, the minute rather"),
        N_("\tthan the month is displayed."),
        N_("mm\tmeans the month as a number with a leading zero (01-12). If the mm"),
        N_("\tspecifier immediately follows an h or hh specifier, the minute rather"),
        N_("\tthan the month is displayed."),
        N_("mmm\tmeans the month as an abbreviation (Jan-Dec)."),
        N_("mmmm\tmeans the month as a full name (January-December)."),
        N_("yy\tmeans the year as a two-digit number (00-99)."),
        N_("yyyy\tmeans the year as a four-digit number (0000-9999)."),
        N_("h\tmeans the hour without a leading zero (0-23)."),
        N_("hh\tmeans the hour with a leading zero (00-23)."),
        N_("n\tmeans the minute without a leading zero (0-59)."),
        N_("nn\tmeans the minute with a leading zero (00-59)."),
        N_("s\tmeans the second without a leading zero (0-59)."),
        N_("ss\tmeans the second with a leading zero (00-59)."),
        N_("z\tmeans the millisecond without a leading zero (0-999)."),
        N_("zzz\tmeans the millisecond with a leading zero (000-999)."),
        N_("t\tmeans the time using the format given by the short time format."),
        N_("tt\tmeans the time using the format given by the long time format."),
        N_("am/pm\tUses the 12-hour clock for the preceding h or hh specifier, and"),
        N_("\tdisplays 'am' for any hour before noon, and 'pm' for any hour after"),
        N_("\tnoon. The am/pm specifier can use lower, upper, or mixed case, and"),
        N_("\tthe result is displayed accordingly."),
        N_("a/p\tUses the 12-hour clock for the preceding h or hh specifier, and"),
        N_("\tdisplays 'a' for any hour before noon, and 'p' for any hour after"),
        N_("\tnoon. The a/p specifier can use lower, upper, or mixed case, and the"),
        N_("\tresult is displayed accordingly."),
        N_("ampm\tUses the 12-hour clock for the preceding h or hh specifier, and"),
        N_("\tdisplays the contents of the morning designator for any hour before"),
        N_("\tnoon, and the contents of the afternoon designator for any hour after"),
        N_("\tnoon."),
        N_("/\tmeans the date separator character given by the regional settings."),
        N_(":\tmeans the time separator character given by the regional settings."),
        N_("'xx'    Characters enclosed in single quotes are displayed"),
        N_("        as-is, and do not affect formatting."),
        N_("\"xx\"    Characters enclosed in double quotes are displayed"),
        N_("        as-is, and do not affect formatting."),
    };
    std::vector<std::string> help;
    // Translating at each call, not once, lets the help follow the current language. Blank lines
    // bypass the lookup.
    for (const char* line : lines) help.push_back(*line ? Translate(line) : std::string());
    return help;
}

}  // namespace colvanta
