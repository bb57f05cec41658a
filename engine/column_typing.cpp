#include "engine/column_typing.h"

#include "engine/column_scan.h"
#include "engine/page_headings.h"
#include "engine/source_text.h"

#include <algorithm>
#include <charconv>

namespace colvanta {
std::string TypedCell::StoredText() const {
    if (kind == Kind::Date) return IsoDateText(date);
    if (kind != Kind::Number) return {};
    // The shortest text that reads back as the same double, without an exponent where
    // a person would write none.
    char value[400];
    const double magnitude = number.value < 0 ? -number.value : number.value;
    // The fixed form gives 0.00002 where the plain one would give 2e-05. From 1e16 on the plain
    // form may use an exponent, as in 1e+20.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
    const auto end =
        fixed ? std::to_chars(value, value + sizeof value, number.value, std::chars_format::fixed)
              : std::to_chars(value, value + sizeof value, number.value);
    // to_chars writes no terminating zero, so the length comes from end.ptr.
    return std::string(value, end.ptr);
}

std::string TypedCell::FormatText() const {
    if (kind == Kind::Date) return date.numberFormat;
    if (kind != Kind::Number) return {};
    const std::string format = NumberFormatOf(number.look);
    return format.empty() ? "General" : format;
}

std::string TypedCell::LookText() const {
    if (kind != Kind::Number && kind != Kind::Date) return {};
    return (kind == Kind::Date ? "date, " : "number, ") + FormatText();
}

std::string TypedCell::Described() const {
    if (kind != Kind::Number && kind != Kind::Date) return {};
    return StoredText() + " (" + LookText() + ")";
}

void ColumnEvidence::Merge(const ColumnEvidence& other) {
    dotDecimal += other.dotDecimal;
    commaDecimal += other.commaDecimal;
    dayFirst += other.dayFirst;
    monthFirst += other.monthFirst;
    numbers += other.numbers;
    texts += other.texts;
    dates += other.dates;
}

TableTyping::TableTyping(const RegionalSettings& regional, const NumberSyntax* syntax,
                         TextEncoding encoding)
    : regional_(regional), encoding_(encoding) {
    NumberSyntaxRules& rules = base_;
    rules.decimal = regional.decimalSeparator;
    if (!regional.currencySymbol.empty()) rules.currencies.push_back(regional.currencySymbol);
    if (syntax) {
        // The layout's own text is UTF-8, whatever the report's bytes are.
        if (syntax->decimalSeparator) {
            rules.decimal = *syntax->decimalSeparator;
            decimalGiven_ = true;
        }
        if (syntax->thousandsSeparator) rules.thousands = *syntax->thousandsSeparator;
        if (syntax->currencySymbol) {
            rules.currencies.clear();
            if (!syntax->currencySymbol->empty())
                rules.currencies.push_back(*syntax->currencySymbol);
            rules.onlyTheseCurrencies = true;
        }
        if (syntax->accountingNegatives)
            rules.parenthesesAndTrailingMinus = *syntax->accountingNegatives;
    }
    dot_ = comma_ = base_;
    dot_.decimal = ".";
    comma_.decimal = ",";
    baseAre_ = RulesAre(base_);
    dotAre_ = RulesAre(dot_);
    commaAre_ = RulesAre(comma_);
    undecided_ = ReadingWith(base_.decimal, false, RegionalDayFirst(regional));
}

TableTyping::ColumnReading TableTyping::ReadingWith(const std::string& decimal, bool decorations,
                                                    bool dayFirst) const {
    ColumnReading reading;
    reading.numbers = reading.numbersAlways = reading.other = reading.otherAlways = base_;
    reading.numbers.decimal = reading.numbersAlways.decimal = decimal;
    reading.other.decimal = reading.otherAlways.decimal = decimal == "," ? "." : ",";
    reading.numbers.decorations = reading.other.decorations = decorations;
    reading.dayFirst = dayFirst;
    reading.numbersAre = RulesAre(reading.numbers);
    reading.otherAre = RulesAre(reading.other);
    return reading;
}

std::string_view TableTyping::Utf8(std::string_view cell) const {
    if (encoding_ == TextEncoding::Utf8 || IsAscii(cell)) return cell;
    // One buffer per thread: a converted view holds only until the next conversion on that thread,
    // so use it before calling again.
    thread_local std::string utf8;
    LegacyToUtf8(cell, encoding_, utf8);
    return utf8;
}

TableTyping::EvidenceReadings& TableTyping::ThreadReadings() {
    // Cells are many: their readings reuse the same place on each thread.
    thread_local EvidenceReadings readings;
    return readings;
}

std::uint8_t TableTyping::RulesAre(const NumberSyntaxRules& rules) const {
    return static_cast<std::uint8_t>((rules == base_ ? kBase : 0) | (rules == dot_ ? kDot : 0) |
                                     (rules == comma_ ? kComma : 0));
}

void TableTyping::Observe(std::string_view cell, ColumnType type, ColumnEvidence& evidence) const {
    if (type == ColumnType::Text || type == ColumnType::Skip || type == ColumnType::Date) return;
    ObserveText(TrimControlAndSpace(Utf8(cell)), evidence, nullptr);
}

void TableTyping::ObserveText(std::string_view text, ColumnEvidence& evidence,
                              EvidenceReadings* read) const {
    EvidenceReadings& kept = read ? *read : ThreadReadings();
    kept.Clear();
    if (text.empty()) return;
    // No text is both a number and shaped like a date (a date's fields are not groups of
    // three, and it has two separators), so numbers, the many, are tried first.
    // The last of each separator, and whether there is a digit, in one look from the end.
    std::size_t lastDot = std::string_view::npos, lastComma = std::string_view::npos;
    bool digit = false;
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && lastDot == std::string_view::npos) {
            lastDot = i;
        } else if (c == ',' && lastComma == std::string_view::npos) {
            lastComma = i;
        }
    }
    // Every number and every date holds a digit, and no rule line (which is no evidence).
    if (!digit) {
        if (!IsRuleLine(text)) ++evidence.texts;
        return;
    }
    auto notANumber = [&] {
        kept.dateRead = true;
        kept.date = ReadDate(text, regional_);
        const DateReadings& date = kept.date;
        if (!date.shaped) {
            ++evidence.texts;
            return;
        }
        ++evidence.dates;
        evidence.dayFirst += date.OnlyDayFirst();
        evidence.monthFirst += date.OnlyMonthFirst();
    };
    // Reads by `rules`, which `are` names, kept as the `k`th reading.
    auto readBy = [&](int k, const NumberSyntaxRules& rules, std::uint8_t are) {
        kept.rules[k] = are;
        kept.found[k] = ReadCellNumber(text, rules, kept.numbers[k]);
        return kept.found[k] ? &kept.numbers[k] : nullptr;
    };
    if (decimalGiven_ ||
        (lastDot == std::string_view::npos && lastComma == std::string_view::npos)) {
        if (readBy(0, base_, baseAre_)) {
            ++evidence.numbers;
        } else {
            notANumber();
        }
        return;
    }
    // One reading first: with both separators the last one (the other reading never
    // holds then), else the one there is. The other is read only where it may hold too:
    // after a reading with three decimals and nothing else (1.234), or none at all.
    const bool dotFirst = lastComma == std::string_view::npos ||
                          (lastDot != std::string_view::npos && lastDot > lastComma);
    const CellNumber* first = dotFirst ? readBy(0, dot_, dotAre_) : readBy(0, comma_, commaAre_);
    bool second = false;
    const bool both = lastDot != std::string_view::npos && lastComma != std::string_view::npos;
    if (!both &&
        (!first || (first->look.decimals == 3 && !first->look.grouped && !first->look.exponent)))
        second = (dotFirst ? readBy(1, comma_, commaAre_) : readBy(1, dot_, dotAre_)) != nullptr;
    const bool dot = dotFirst ? first != nullptr : second;
    const bool comma = dotFirst ? second : first != nullptr;
    evidence.dotDecimal += dot && !comma;
    evidence.commaDecimal += comma && !dot;
    if (dot || comma) {
        ++evidence.numbers;
    } else {
        notANumber();
    }
}

void TableTyping::Decide(const std::vector<ColumnEvidence>& columns) {
    columns_.clear();
    columns_.reserve(columns.size());
    for (const ColumnEvidence& evidence : columns) {
        std::string decimal = base_.decimal;
        if (!decimalGiven_ && evidence.dotDecimal != evidence.commaDecimal)
            decimal.assign(1, evidence.dotDecimal > evidence.commaDecimal ? '.' : ',');
        const bool numbers = evidence.numbers > 0 && evidence.numbers >= evidence.texts;
        const bool dayFirst = evidence.dayFirst != evidence.monthFirst
                                  ? evidence.dayFirst > evidence.monthFirst
                                  : undecided_.dayFirst;
        ColumnReading reading = ReadingWith(decimal, numbers, dayFirst);
        // The evidence reads every cell both ways only without a given decimal separator
        // and where the region's is one of the two.
        if (!decimalGiven_ && (base_.decimal == "." || base_.decimal == ",")) {
            reading.mayHoldNumbers = evidence.numbers > 0;
            reading.mayHoldDates = evidence.dates > 0;
        }
        columns_.push_back(std::move(reading));
    }
}

bool TableTyping::ReadsEveryCellAs(const TableTyping& other) const {
    for (std::size_t k = 0; k < std::max(columns_.size(), other.columns_.size()); ++k) {
        ColumnReading mine = ReadingOf(k);
        const ColumnReading& theirs = other.ReadingOf(k);
        // Looking for a number or a date where none is only finds none: a part's
        // evidence looks where the whole report's does, and may look further.
        if (theirs.mayHoldNumbers) mine.mayHoldNumbers = true;
        if (theirs.mayHoldDates) mine.mayHoldDates = true;
        if (!(mine == theirs)) return false;
    }
    return true;
}

TypedCell TableTyping::Type(std::size_t column, std::string_view cell, ColumnType type) const {
    return TypeText(ReadingOf(column), TrimControlAndSpace(Utf8(cell)), type, nullptr);
}

TypedCell TableTyping::ObserveAndType(std::size_t column, std::string_view cell, ColumnType type,
                                      ColumnEvidence& evidence) const {
    if (type == ColumnType::Text || type == ColumnType::Skip || type == ColumnType::Date)
        return Type(column, cell, type);
    const std::string_view text = TrimControlAndSpace(Utf8(cell));
    EvidenceReadings& read = ThreadReadings();
    ObserveText(text, evidence, &read);
    return TypeText(ReadingOf(column), text, type, &read);
}

TypedCell TableTyping::TypeText(const ColumnReading& reading, std::string_view text,
                                ColumnType type, EvidenceReadings* read) const {
    TypedCell typed;
    if (text.empty()) return typed;
    typed.kind = TypedCell::Kind::Text;
    if (type == ColumnType::Text || type == ColumnType::Skip) return typed;
    if (type == ColumnType::Date) {
        // A layout's date column comes as yyyy-mm-dd where it was a date.
        if (const auto date = ParseOrderedDate(text, DateOrder::YMD, regional_)) {
            typed.kind = TypedCell::Kind::Date;
            typed.date = *date;
        }
        return typed;
    }
    // Whether the text is a number by `rules`, which `are` names: what the evidence read
    // by the same rules, else read now.
    const auto number = [&](const NumberSyntaxRules& rules, std::uint8_t are, CellNumber& into) {
        for (int k = 0; read && k < 2; ++k) {
            if (read->rules[k] & are) {
                if (read->found[k]) into = std::move(read->numbers[k]);
                return read->found[k];
            }
        }
        return ReadCellNumber(text, rules, into);
    };
    const auto date = [&] {
        return read && read->dateRead ? read->date : ReadDate(text, regional_);
    };
    const bool always = type == ColumnType::Number;
    // A layout's number column is also asked about cells the evidence never saw (headings).
    const bool seenAll = type == ColumnType::Auto;
    const bool mayBeNumber = !seenAll || reading.mayHoldNumbers;
    if (!mayBeNumber && !reading.mayHoldDates) return typed;
    if (!mayBeNumber) {
        // Neither a number nor, then, text read the other way.
        if (const auto day = date().For(reading.dayFirst)) {
            typed.kind = TypedCell::Kind::Date;
            typed.date = *day;
        }
        return typed;
    }
    if (always ? number(reading.numbersAlways, 0, typed.number)
               : number(reading.numbers, reading.numbersAre, typed.number)) {
        typed.kind = TypedCell::Kind::Number;
        return typed;
    }
    typed.number = {};  // what a reading that failed left
    // No number is shaped like a date, so this comes second.
    const DateReadings readings = !seenAll || reading.mayHoldDates ? date() : DateReadings{};
    if (readings.shaped) {
        // A date is never a number: one that cannot be stays text.
        if (const auto day = readings.For(reading.dayFirst); day && type != ColumnType::Number) {
            typed.kind = TypedCell::Kind::Date;
            typed.date = *day;
        }
        return typed;
    }
    CellNumber other;
    typed.contradicts = always ? number(reading.otherAlways, 0, other)
                               : number(reading.other, reading.otherAre, other);
    return typed;
}

// Reads a single text without any column evidence. With onlyRegionalNumbers set, the thousands
// mark and currency are held to the regional ones, and parentheses or a trailing minus count only
// if accountingNegatives allows them. Otherwise those negative forms are accepted.
std::optional<CellNumber> ParseCellNumber(std::string_view text, const RegionalSettings& regional) {
    NumberSyntaxRules rules;
    rules.decimal = regional.decimalSeparator;
    if (regional.onlyRegionalNumbers) rules.thousands = regional.thousandsSeparator;
    if (!regional.currencySymbol.empty()) rules.currencies.push_back(regional.currencySymbol);
    rules.onlyTheseCurrencies = regional.onlyRegionalNumbers;
    rules.parenthesesAndTrailingMinus =
        regional.accountingNegatives || !regional.onlyRegionalNumbers;
    return ReadCellNumber(text, rules);
}

}  // namespace colvanta
