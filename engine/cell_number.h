#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Which texts are numbers is decided on fixed-point values: the value times 10000 in a
// signed 64-bit integer, which must not overflow.
using FixedPoint = std::int64_t;

// How a number was written, so that a workbook shows it the same way.
struct NumberLook {
    bool grouped = false;      // digits in groups: 1,234.50
    int decimals = 0;          // digits after the decimal separator
    bool percent = false;      // 12.5%
    bool parentheses = false;  // (1,234.50): a negative in parentheses
    bool exponent = false;     // 1.5e3
    std::string currency;      // "$", "€", "EUR" as written (UTF-8); empty when none
    bool currencyFirst = false;
    bool currencySpaced = false;  // "€ 12" or "12 EUR"

    bool operator==(const NumberLook&) const = default;
};

// A cell text read as a number.
struct CellNumber {
    FixedPoint fixedPoint = 0;  // rounded to four decimals; only for the range test
    // The double nearest to the text's exact decimal value (a percentage: that value
    // divided by 100, rounded once); never -0.
    double value = 0;
    NumberLook look;
    // Written with what only a column of numbers makes a number: a currency, a percent
    // sign, parentheses or a trailing minus.
    bool decorated = false;
    // The exact value as digits times a power of ten, for its plain text.
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;

    // The value in plain C form, exactly as written: "-1234.50", "0.125", "1.5e3".
    std::string PlainText() const;

    bool operator==(const CellNumber&) const = default;
};

// The separators and symbols a number may be written with.
struct NumberSyntaxRules {
    std::string decimal = ".";
    // The one separator of digit groups; none: any of , . space, no-break spaces,
    // apostrophes that is not the decimal separator. An empty one: no groups at all.
    std::optional<std::string> thousands;
    // Currency symbols besides the usual ones and three-letter codes (UTF-8).
    std::vector<std::string> currencies;
    // Only `currencies` are currencies (a layout named its own).
    bool onlyTheseCurrencies = false;
    // Whether currency, percent, parentheses and a trailing minus are read; otherwise
    // only a sign, digits, their groups, decimals and an exponent are.
    bool decorations = true;
    bool parenthesesAndTrailingMinus = true;

    bool operator==(const NumberSyntaxRules&) const = default;
};

// Whether the UTF-8 `text` reads as a number by `rules`. Digit groups count only as
// three digits each after a first group of one to three (or the Indian 12,34,567);
// integer digits that keep leading zeros (a code such as 00123) are no number, and
// neither is a magnitude of 10^15 or more.
std::optional<CellNumber> ReadCellNumber(std::string_view text, const NumberSyntaxRules& rules);
// The same into `number`, for a caller that reads many: whether it is one (`number`
// holds what it is only then).
bool ReadCellNumber(std::string_view text, const NumberSyntaxRules& rules, CellNumber& number);
// The same reading without its shortcut for plain numbers (1234, -1,234.50), against
// which tests hold the shortcut.
std::optional<CellNumber> ReadCellNumberInFull(std::string_view text,
                                               const NumberSyntaxRules& rules);

// The Excel number format that shows a number as it was written: "#,##0.00",
// "0.0%", "\"$\"#,##0.00;(\"$\"#,##0.00)"; empty for the General format.
std::string NumberFormatOf(const NumberLook& look);

}  // namespace colvanta
