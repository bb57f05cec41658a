#include "engine/cell_number.h"

#include <limits>
#include <string>

namespace colvanta {
namespace {

// Removes every occurrence of `symbol`, left to right, in one pass (what the removal
// joins together is not looked at again).
void RemoveAll(std::string& text, std::string_view symbol) {
    if (symbol.empty()) return;
    std::size_t at = text.find(symbol);
    if (at == std::string::npos) return;
    std::size_t kept = at;
    for (std::size_t from = at + symbol.size();; from = at + symbol.size()) {
        at = text.find(symbol, from);
        const std::size_t end = at == std::string::npos ? text.size() : at;
        text.replace(kept, end - from, text, from, end - from);
        kept += end - from;
        if (at == std::string::npos) break;
    }
    text.resize(kept);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Rounds digits * 10^scale to an integer, ties to even. Fails when the magnitude
// exceeds `limit`.
std::optional<unsigned __int128> ScaleDigits(std::string_view digits, std::int64_t scale,
                                             unsigned __int128 limit) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    const std::int64_t kept = static_cast<std::int64_t>(digits.size()) + scale;
    if (kept > 20) return std::nullopt;  // more than 20 integer digits never fit
    unsigned __int128 value = 0;
    for (std::int64_t i = 0; i < kept; ++i) {
        const char digit = i < static_cast<std::int64_t>(digits.size()) ? digits[i] : '0';
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (kept < static_cast<std::int64_t>(digits.size())) {
        // Round on the dropped digits; when all digits are dropped below the first
        // place, the value is less than half a unit.
        const std::size_t firstDropped = kept < 0 ? digits.size() : static_cast<std::size_t>(kept);
        if (firstDropped < digits.size()) {
            const char first = digits[firstDropped];
            const bool restNonZero =
                digits.find_first_not_of('0', firstDropped + 1) != std::string_view::npos;
            if (first > '5' || (first == '5' && (restNonZero || (value & 1) != 0))) ++value;
        }
    }
    if (value > limit) return std::nullopt;
    return value;
}

// Divides by 100, ties to even.
FixedPoint DivideBy100(FixedPoint value) {
    FixedPoint quotient = value / 100;
    const FixedPoint remainder = value % 100;
    const FixedPoint magnitude = remainder < 0 ? -remainder : remainder;
    if (magnitude > 50 || (magnitude == 50 && (quotient & 1) != 0)) {
        quotient += value < 0 ? -1 : 1;
    }
    return quotient;
}

// The number syntax: spaces, a sign, digits with an optional decimal separator and
// fraction (at least one byte), an optional exponent, spaces.
std::optional<FixedPoint> ReadNumber(std::string_view s, std::string_view decimalSeparator) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t mantissaStart = i;
    thread_local std::string digits;  // reused: cells are typed one after another
    digits.clear();
    std::int64_t fractionDigits = 0;
    while (i < s.size() && IsDigit(s[i])) digits.push_back(s[i++]);
    if (!decimalSeparator.empty() && s.compare(i, decimalSeparator.size(), decimalSeparator) == 0) {
        i += decimalSeparator.size();
        while (i < s.size() && IsDigit(s[i])) {
            digits.push_back(s[i++]);
            ++fractionDigits;
        }
    }
    if (i == mantissaStart) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        while (i < s.size() && IsDigit(s[i]) && exponent < 500)
            exponent = exponent * 10 + (s[i++] - '0');
        if (i < s.size() && IsDigit(s[i])) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    if (i != s.size()) return std::nullopt;

    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<FixedPoint>::max());
    const auto magnitude =
        ScaleDigits(digits, exponent - fractionDigits + 4, negative ? kMax + 1 : kMax);
    if (!magnitude) return std::nullopt;
    if (negative) return static_cast<FixedPoint>(-static_cast<__int128>(*magnitude));
    return static_cast<FixedPoint>(*magnitude);
}

}  // namespace

std::optional<FixedPoint> ParseStrippedNumber(std::string_view text, std::string_view first,
                                              std::string_view second,
                                              std::string_view decimalSeparator) {
    thread_local std::string stripped;  // reused: cells are typed one after another
    stripped.assign(text);
    const bool percentage = stripped.find('%') != std::string::npos;
    if (percentage) {
        RemoveAll(stripped, "%");
    } else {
        RemoveAll(stripped, first);
        RemoveAll(stripped, second);
    }
    const std::optional<FixedPoint> value = ReadNumber(stripped, decimalSeparator);
    if (!value || !percentage) return value;
    return DivideBy100(*value);
}

std::optional<FixedPoint> ParseCellNumber(std::string_view text, const RegionalSettings& regional) {
    // A number needs a digit or a decimal separator; most labels have neither.
    if (text.find_first_of("0123456789") == std::string_view::npos &&
        text.find(regional.decimalSeparator) == std::string_view::npos) {
        return std::nullopt;
    }
    if (auto value = ParseStrippedNumber(text, regional.currencySymbol, regional.thousandsSeparator,
                                         regional.decimalSeparator)) {
        return value;
    }
    return ParseStrippedNumber(text, "$", ",", regional.decimalSeparator);
}

}  // namespace colvanta
