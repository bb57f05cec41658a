#pragma once

#include "common/regional_settings.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace colvanta {

// Cell numbers are fixed-point: the value times 10000 in a signed 64-bit integer.
using FixedPoint = std::int64_t;
inline constexpr double kFixedPointScale = 10000.0;

// Whether `text` reads as a number, first with the regional currency symbol and
// thousands separator removed, then with "$" and ",".
std::optional<FixedPoint> ParseCellNumber(std::string_view text, const RegionalSettings& regional);

// Whether `text` is a number once `first` and then `second` are removed wherever they
// stand; a text with "%" keeps both symbols and is read as a percentage.
std::optional<FixedPoint> ParseStrippedNumber(std::string_view text, std::string_view first,
                                              std::string_view second,
                                              std::string_view decimalSeparator);

}  // namespace colvanta
