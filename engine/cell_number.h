#pragma once

#include "common/regional_settings.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace colvanta {

// Which texts are numbers is decided on fixed-point values: the value times 10000 in a
// signed 64-bit integer, which must not overflow.
using FixedPoint = std::int64_t;

// A cell text read as a number.
struct CellNumber {
    FixedPoint fixedPoint = 0;  // rounded to four decimals; only for the range test
    // The double nearest to the text's exact decimal value (a percentage: that value
    // divided by 100, rounded once); never -0.
    double value = 0;
    // The integer digits start with "0" and are two or more, as in 007 or 00.50.
    bool leadingZeros = false;

    bool operator==(const CellNumber&) const = default;
};

// Whether `text` reads as a number, first with the regional currency symbol and
// thousands separator removed, then with "$" and ",". A text whose integer digits keep
// leading zeros (a code such as 00123) is not a number.
std::optional<CellNumber> ParseCellNumber(std::string_view text, const RegionalSettings& regional);

// Whether `text` is a number once `first` and then `second` are removed wherever they
// stand; a text with "%" keeps both symbols and is read as a percentage.
std::optional<CellNumber> ParseStrippedNumber(std::string_view text, std::string_view first,
                                              std::string_view second,
                                              std::string_view decimalSeparator);

}  // namespace colvanta
