/*
 * Turns the text of an INI file into a ReportLayout and writes a layout back as such text.
 * ParseReportLayout loads the text into SimpleIni and wraps it in a LayoutKeys, from which three
 * readers fill the layout section by section; a refused value throws a Failure, so the caller gets
 * a complete layout or none. FormatReportLayout goes the other way and has to use words that these
 * readers accept. CheckLayoutColumns needs the number of columns, so ParseReportLayout can call it
 * only when the layout's own breaks fix that number.
 */
#include "engine/report_layout.h"

#include "engine/source_decoding.h"

#include "common/failure.h"
#include "common/small_file.h"
#include "common/translate.h"
#include "common/whole_number.h"

// The file is kept in its bytes: no character set conversion.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace colvanta {
namespace {

// ReadLayoutFile states this limit in its message as 1 MiB, so the two must change together.
constexpr off_t kLargestLayoutBytes = 1 << 20;
// Limits far beyond any report, so that a mistyped value is refused before it makes a
// table that cannot be held: the widest sheet has 16,384 columns.
constexpr std::int64_t kLastBreakColumn = 1000000;
constexpr std::size_t kMostLayoutBreaks = 16384;
constexpr std::int64_t kMostSkipLines = 100000000;

std::string Lower(std::string text) {
    // The cast matters where char is signed: std::tolower is undefined for negative values other
    // than EOF, and bytes above 0x7F would be such values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A value as written: a comment after it (a space, then ";" or "#") and the spaces
// around it dropped; surrounding double quotes keep spaces ("Thousands=" "").
std::string CleanValue(std::string_view raw) {
    // Starts at 1, so a mark that is the first character belongs to the value. A mark counts only
    // right after a space or tab: "a;b" stays whole, while ". ; point" becomes a single point.
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if ((raw[i] == ';' || raw[i] == '#') && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
            raw = raw.substr(0, i);
            break;
        }
    }
    std::string value = Trimmed(raw);
    // The size test keeps a lone double quote from serving as both ends. The quotes come off after
    // the trimming, so a space between them stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// Reads a layout's keys, failing with the file, the section and the key named.
class LayoutKeys {
  public:
    // The INI object is held by reference and must outlive this object; the path is kept for the
    // messages.
    LayoutKeys(const CSimpleIniA& ini, std::string path) : ini_(ini), path_(std::move(path)) {}

    // A missing key gives nullopt, and a key with nothing after the equals sign gives an empty
    // string. The difference matters for Thousands, where empty means no separator, and for
    // Decimal, where empty is refused.
    std::optional<std::string> Get(const char* section, const char* key) const {
        const char* value = ini_.GetValue(section, key, nullptr);
        if (!value) return std::nullopt;
        return CleanValue(value);
    }

    [[noreturn]] void Fail(const std::string& section, const std::string& key,
                           const std::string& value, const std::string& reason) const {
        throw Failure(
            FormatTranslated("Layout %s: [%s] %s=%s: %s", path_, section, key, value, reason));
    }

    // One of `choices` (letter case ignored), as its index.
    std::optional<std::size_t> Choice(const char* section, const char* key,
                                      const std::vector<std::string_view>& choices) const {
        const std::optional<std::string> value = Get(section, key);
        // An empty value counts as missing, so the caller keeps its default. The choices must be
        // in lower case, since only the written value is lowered.
        if (!value || value->empty()) return std::nullopt;
        const std::string lower = Lower(*value);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            if (lower == choices[i]) return i;
        }
        std::string list;
        for (const std::string_view choice : choices) {
            if (!list.empty()) list += " | ";
            list += choice;
        }
        Fail(section, key, *value, FormatTranslated("expected %s", list));
    }

    std::int64_t Integer(const char* section, const char* key, const std::string& text,
                         std::int64_t smallest, std::int64_t largest) const {
        const std::optional<std::int64_t> value = ParseWholeNumber<std::int64_t>(text);
        if (!value || *value < smallest || *value > largest) {
            Fail(section, key, text,
                 FormatTranslated("expected a whole number from %d to %d",
                                  static_cast<long long>(smallest),
                                  static_cast<long long>(largest)));
        }
        return *value;
    }

  private:
    const CSimpleIniA& ini_;
    std::string path_;
};

std::vector<std::int64_t> ReadBreaks(const LayoutKeys& keys, const std::string& text) {
    std::vector<std::int64_t> breaks;
    std::size_t from = 0;
    // With <=, a trailing comma still yields one last item, which is empty and therefore refused.
    // For "12,30" the items end at 2 and 5, and `from` stops at 6, past the size of 5.
    while (from <= text.size()) {
        // A hand-edited value must not ask for more columns than any sheet can hold.
        if (breaks.size() == kMostLayoutBreaks) {
            keys.Fail(
                "Layout", "Breaks", text,
                FormatTranslated("more than %d breaks", static_cast<long long>(kMostLayoutBreaks)));
        }
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = Trimmed(std::string_view(text).substr(from, comma - from));
        const std::int64_t column = ParseWholeNumber<std::int64_t>(item).value_or(0);
        if (column < 2 || column > kLastBreakColumn) {
            keys.Fail("Layout", "Breaks", text,
                      FormatTranslated("\"%s\" is no display column from 2 to %d", item,
                                       static_cast<long long>(kLastBreakColumn)));
        }
        if (!breaks.empty() && column <= breaks.back()) {
            keys.Fail("Layout", "Breaks", text,
                      Translate("the columns must rise from left to right"));
        }
        breaks.push_back(column);
        from = comma + 1;
    }
    return breaks;
}

// Shared by ReadLayoutSection and LayoutMasks, and refuses nothing. Empty items are skipped, so
// "a;;b" gives two masks. CleanValue has already cut the value at a semicolon after a space, so "a
// ;b" gives only "a".
void ReadMasks(const LayoutKeys& keys, ReportLayout& layout) {
    if (const auto mask = keys.Get("Layout", "Mask")) {
        std::size_t from = 0;
        while (from <= mask->size()) {
            const std::size_t end = std::min(mask->find(';', from), mask->size());
            std::string item = Trimmed(std::string_view(*mask).substr(from, end - from));
            if (!item.empty()) layout.masks.push_back(std::move(item));
            from = end + 1;
        }
    }
}

void ReadLayoutSection(const LayoutKeys& keys, ReportLayout& layout) {
    ReadMasks(keys, layout);
    if (const auto breaks = keys.Get("Layout", "Breaks"); breaks && !breaks->empty())
        layout.breaks = ReadBreaks(keys, *breaks);
    if (const auto skip = keys.Get("Layout", "SkipLines"); skip && !skip->empty())
        layout.skipLines = keys.Integer("Layout", "SkipLines", *skip, 0, kMostSkipLines);
    // Choice gives a position in its list, so the number compared here depends on the order of the
    // words. The same holds for the choices below.
    if (const auto headings = keys.Choice("Layout", "RepeatedHeadings", {"keep", "drop"}))
        layout.dropRepeatedHeadings = *headings == 1;
    if (const auto pageBreak = keys.Choice("Layout", "PageBreak", {"formfeed", "none"}))
        layout.formFeedPages = *pageBreak == 0;
    if (const auto plain = keys.Choice("Layout", "PlainNumbers", {"no", "yes"}))
        layout.plainNumbers = *plain == 1;
    if (const auto detection = keys.Choice("Layout", "Detection", {"auto", "classic"}))
        layout.detection = *detection == 1 ? ColumnDetection::Classic : ColumnDetection::Auto;
    if (const auto encoding = keys.Get("Layout", "Encoding"); encoding && !encoding->empty()) {
        if (!IsKnownEncoding(*encoding)) {
            keys.Fail("Layout", "Encoding", *encoding,
                      Translate("no encoding of that name is known on this system (iconv -l "
                                "lists them)"));
        }
        layout.encoding = *encoding;
    }
}

void ReadNumbersSection(const CSimpleIniA& ini, const LayoutKeys& keys, ReportLayout& layout) {
    // SimpleIni gives -1 for a section that does not exist. An empty [Numbers] section goes on and
    // sets layout.numbers, so its mere presence has a meaning.
    if (ini.GetSectionSize("Numbers") < 0) return;
    NumberSyntax numbers;
    numbers.decimalSeparator = keys.Get("Numbers", "Decimal");
    numbers.thousandsSeparator = keys.Get("Numbers", "Thousands");
    numbers.currencySymbol = keys.Get("Numbers", "Currency");
    if (numbers.decimalSeparator && numbers.decimalSeparator->empty())
        keys.Fail("Numbers", "Decimal", "", Translate("a decimal separator is needed"));
    for (const auto& [key, value] : {std::pair{"Decimal", numbers.decimalSeparator},
                                     std::pair{"Thousands", numbers.thousandsSeparator}}) {
        if (value && value->find_first_of("0123456789") != std::string::npos)
            keys.Fail("Numbers", key, *value, Translate("a separator cannot hold digits"));
    }
    if (numbers.decimalSeparator && numbers.thousandsSeparator &&
        *numbers.decimalSeparator == *numbers.thousandsSeparator) {
        keys.Fail("Numbers", "Thousands", *numbers.thousandsSeparator,
                  Translate("the thousands separator must differ from the decimal separator"));
    }
    if (const auto negatives = keys.Choice("Numbers", "AccountingNegatives", {"no", "yes"}))
        numbers.accountingNegatives = *negatives == 1;
    // Read here too: it is how numbers are written.
    if (const auto plain = keys.Choice("Numbers", "PlainNumbers", {"no", "yes"}))
        layout.plainNumbers = *plain == 1;
    layout.numbers = numbers;
}

void ReadColumnSections(const CSimpleIniA& ini, const LayoutKeys& keys, ReportLayout& layout) {
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& entry : sections) {
        const std::string section = entry.pItem;
        // Tests for the prefix in any letter case. Such a section must then end in a number from 1
        // up, so [Columns] and [Column0] are errors and are not passed over.
        if (Lower(section).rfind("column", 0) != 0) continue;
        const std::string number = section.substr(6);
        const std::size_t column = ParseWholeNumber<std::size_t>(number).value_or(0);
        if (column == 0) {
            keys.Fail(section, "", "",
                      Translate("a column section is named Column1, Column2, ..."));
        }
        ColumnRule rule;
        // The list must follow the order of ColumnType, because the position is cast to it;
        // ColumnTypeWord relies on the same order.
        if (const auto type =
                keys.Choice(section.c_str(), "Type", {"auto", "text", "number", "date", "skip"}))
            rule.type = static_cast<ColumnType>(*type);
        if (const auto order = keys.Choice(section.c_str(), "DateOrder", {"dmy", "mdy", "ymd"})) {
            if (rule.type != ColumnType::Date) {
                keys.Fail(section, "DateOrder", *keys.Get(section.c_str(), "DateOrder"),
                          Translate("a date order needs Type=date"));
            }
            // The enum's first value has no word in a layout, so "dmy" at position 0 becomes 1,
            // its place in the table of DateOrderWord.
            rule.dateOrder = static_cast<DateOrder>(*order + 1);
        }
        layout.columns[column] = rule;
    }
}

// `utf8` in the bytes of `encoding`: the report's bytes are compared with it.
std::string InEncoding(const std::string& utf8, TextEncoding encoding) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || encoding == TextEncoding::Utf8) return utf8;
    iconv_t converter =
        iconv_open(encoding == TextEncoding::Gbk ? "GB18030" : "WINDOWS-1252", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
    // Room for four bytes per source byte, enough for either target. The euro sign has three bytes
    // in UTF-8: the buffer gets 12, Windows-1252 uses 1 and leaves 11, and the resize below keeps
    // 1.
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) return utf8;  // not in that encoding
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace

std::string ColumnLetters(std::size_t column) {
    std::string letters;
    // The letters have no zero, hence the n - 1. `column` counts from 0: for 27, n is 28, which
    // gives B and leaves 1, which gives A, so the result is AB. For 25 it is the single letter Z.
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

const char* ColumnTypeWord(ColumnType type) {
    // Indexed by the enum value, so a new ColumnType needs its word at the same position here and
    // in the list of ReadColumnSections.
    static const char* const kWords[] = {"auto", "text", "number", "date", "skip"};
    return kWords[static_cast<int>(type)];
}

const char* DateOrderWord(DateOrder order) {
    // The capitals can be read back because Choice ignores letter case. The empty word belongs to
    // DateOrder::Regional, which FormatReportLayout leaves out.
    static const char* const kWords[] = {"", "DMY", "MDY", "YMD"};
    return kWords[static_cast<int>(order)];
}

namespace {

// A value as CleanValue reads it back: quoted when spaces at its ends, or a comment
// mark after a space, would be lost.
std::string Quoted(const std::string& value) {
    // A value that starts with a double quote needs another pair around it, or CleanValue could
    // strip the value's own quotes. An empty value gets none and reads back as empty.
    const bool edges =
        !value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"');
    const bool comment =
        value.find(" ;") != std::string::npos || value.find(" #") != std::string::npos;
    return edges || comment ? "\"" + value + "\"" : value;
}

}  // namespace

// Optional settings that are unset are left out, so reading the text again leaves them unset. The
// path and the name are not written, as ParseReportLayout takes them from the file's path.
std::string FormatReportLayout(const ReportLayout& layout) {
    std::string text = "[Layout]\n";
    if (!layout.masks.empty()) {
        std::string masks;
        for (const std::string& mask : layout.masks) masks += (masks.empty() ? "" : ";") + mask;
        text += "Mask=" + Quoted(masks) + "\n";
    }
    if (!layout.breaks.empty()) {
        std::string breaks;
        for (const std::int64_t at : layout.breaks)
            breaks += (breaks.empty() ? "" : ",") + std::to_string(at);
        text += "Breaks=" + breaks + "\n";
    }
    if (layout.skipLines > 0) text += "SkipLines=" + std::to_string(layout.skipLines) + "\n";
    text +=
        std::string("RepeatedHeadings=") + (layout.dropRepeatedHeadings ? "drop" : "keep") + "\n";
    text += std::string("PageBreak=") + (layout.formFeedPages ? "formfeed" : "none") + "\n";
    if (layout.plainNumbers)
        text += std::string("PlainNumbers=") + (*layout.plainNumbers ? "yes" : "no") + "\n";
    if (layout.detection)
        text += "Detection=" + std::string(ColumnDetectionName(*layout.detection)) + "\n";
    if (!layout.encoding.empty()) text += "Encoding=" + layout.encoding + "\n";
    if (layout.numbers) {
        const NumberSyntax& numbers = *layout.numbers;
        // The heading is written even if no key follows, because the section's presence alone sets
        // layout.numbers on reading.
        text += "[Numbers]\n";
        if (numbers.decimalSeparator) text += "Decimal=" + Quoted(*numbers.decimalSeparator) + "\n";
        if (numbers.thousandsSeparator)
            text += "Thousands=" + Quoted(*numbers.thousandsSeparator) + "\n";
        if (numbers.currencySymbol) text += "Currency=" + Quoted(*numbers.currencySymbol) + "\n";
        if (numbers.accountingNegatives) {
            text += std::string("AccountingNegatives=") +
                    (*numbers.accountingNegatives ? "yes" : "no") + "\n";
        }
    }
    for (const auto& [column, rule] : layout.columns) {
        text += "[Column" + std::to_string(column) + "]\n";
        text += std::string("Type=") + ColumnTypeWord(rule.type) + "\n";
        if (rule.dateOrder != DateOrder::Regional)
            text += std::string("DateOrder=") + DateOrderWord(rule.dateOrder) + "\n";
    }
    return text;
}

bool ReportLayout::TypesColumns() const {
    return std::any_of(columns.begin(), columns.end(),
                       [](const auto& c) { return c.second.type != ColumnType::Auto; });
}

ColumnRule ReportLayout::RuleOf(std::size_t column) const {
    // Columns count from 1 here, as in the section names. A column without a section of its own
    // gets the default rule.
    const auto found = columns.find(column);
    return found == columns.end() ? ColumnRule{} : found->second;
}

ReportLayout ParseReportLayout(const std::string& text, const std::string& path) {
    // The flags say that the bytes are not taken as UTF-8, that a repeated key does not keep
    // several values and that a value stays on one line.
    CSimpleIniA ini(false, false, false);
    std::string bytes = text;
    // SimpleIni parses up to the first NUL and would drop what follows it; a newline in its place
    // keeps the rest readable.
    std::replace(bytes.begin(), bytes.end(), '\0', '\n');
    if (ini.LoadData(bytes.data(), bytes.size()) < 0)
        throw Failure(FormatTranslated("The layout %s cannot be read: %s", path, "SimpleIni"));
    const LayoutKeys keys(ini, path);
    ReportLayout layout;
    layout.path = path;
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is
    // taken. "/a/Sales.INI" gives "Sales", while a file called just ".ini" keeps its name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".ini")
        name.resize(name.size() - 4);
    layout.name = name;
    // This order lets PlainNumbers in [Numbers] override the same key in [Layout].
    ReadLayoutSection(keys, layout);
    ReadNumbersSection(ini, keys, layout);
    ReadColumnSections(ini, keys, layout);
    // Two breaks make three columns, so [Column4] fails already here. Without breaks the layout
    // alone does not tell the count.
    if (!layout.breaks.empty()) CheckLayoutColumns(layout, layout.breaks.size() + 1);
    return layout;
}

std::string ReadLayoutFile(const std::string& path) {
    try {
        return ReadSmallRegularFile(path, kLargestLayoutBytes, Translate("larger than 1 MiB"));
    } catch (const FileUnreadable& unreadable) {
        throw Failure(
            FormatTranslated("The layout %s cannot be read: %s", path, unreadable.reason));
    }
}

ReportLayout ReadReportLayout(const std::string& path) {
    return ParseReportLayout(ReadLayoutFile(path), path);
}

// Reads no key but Mask, so a layout with a refused value elsewhere still gives its masks.
std::vector<std::string> LayoutMasks(const std::string& text) {
    CSimpleIniA ini(false, false, false);
    std::string bytes = text;
    std::replace(bytes.begin(), bytes.end(), '\0', '\n');
    ini.LoadData(bytes.data(), bytes.size());
    ReportLayout layout;
    ReadMasks(LayoutKeys(ini, {}), layout);
    return layout.masks;
}

RegionalSettings RegionalForLayout(const RegionalSettings& regional, const NumberSyntax& numbers,
                                   TextEncoding encoding) {
    // The layout's values go over a copy of the regional ones. If the regional thousands separator
    // is a comma and the layout sets only Decimal, also to a comma, the two would clash, so the
    // thousands separator is dropped.
    RegionalSettings result = regional;
    if (numbers.decimalSeparator) result.decimalSeparator = *numbers.decimalSeparator;
    if (numbers.thousandsSeparator) result.thousandsSeparator = *numbers.thousandsSeparator;
    // A regional thousands separator that is the layout's decimal one cannot stay.
    if (result.thousandsSeparator == result.decimalSeparator) result.thousandsSeparator.clear();
    if (numbers.currencySymbol) result.currencySymbol = *numbers.currencySymbol;
    result.decimalSeparator = InEncoding(result.decimalSeparator, encoding);
    result.thousandsSeparator = InEncoding(result.thousandsSeparator, encoding);
    result.currencySymbol = InEncoding(result.currencySymbol, encoding);
    result.accountingNegatives = numbers.accountingNegatives.value_or(true);
    result.onlyRegionalNumbers = true;
    return result;
}

void CheckLayoutColumns(const ReportLayout& layout, std::size_t columnCount) {
    if (layout.columns.empty()) return;
    // The map is sorted by column number, so its last entry is the highest, and checking that one
    // covers the others.
    const std::size_t last = layout.columns.rbegin()->first;
    if (last > columnCount) {
        throw Failure(FormatTranslated("Layout %s: [Column%d]: the report has only %d columns",
                                       layout.path, static_cast<long long>(last),
                                       static_cast<long long>(columnCount)));
    }
}

}  // namespace colvanta
