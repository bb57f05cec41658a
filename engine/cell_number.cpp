#include "engine/cell_number.h"

#include <charconv>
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

// A text that follows the number syntax: the digits of its mantissa (integer and
// fraction together) and the power of ten that scales them.
struct DecimalText {
    bool negative = false;
    std::string_view digits;
    std::int64_t integerDigits = 0;
    std::int64_t exponent = 0;  // value = digits * 10^exponent
};

// The number syntax: spaces, a sign, digits with an optional decimal separator and
// fraction (at least one byte), an optional exponent, spaces.
std::optional<DecimalText> ReadNumber(std::string_view s, std::string_view decimalSeparator) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    DecimalText number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.negative = s[i++] == '-';
    const std::size_t mantissaStart = i;
    thread_local std::string digits;  // reused: cells are typed one after another
    digits.clear();
    std::int64_t fractionDigits = 0;
    while (i < s.size() && IsDigit(s[i])) digits.push_back(s[i++]);
    number.integerDigits = static_cast<std::int64_t>(digits.size());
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
    number.digits = digits;
    number.exponent = exponent - fractionDigits;
    return number;
}

// The value rounded to four decimals, when it fits the fixed-point range.
std::optional<FixedPoint> ToFixedPoint(const DecimalText& number) {
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<FixedPoint>::max());
    const auto magnitude =
        ScaleDigits(number.digits, number.exponent + 4, number.negative ? kMax + 1 : kMax);
    if (!magnitude) return std::nullopt;
    if (number.negative) return static_cast<FixedPoint>(-static_cast<__int128>(*magnitude));
    return static_cast<FixedPoint>(*magnitude);
}

// The double nearest to digits * 10^exponent, rounded once.
double NearestDouble(std::string_view digits, std::int64_t exponent) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
        ++exponent;
    }
    if (digits.empty()) return 0;
    // Both factors exact in a double, so one multiplication or division rounds once.
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits.size() <= 15 && exponent >= -22 && exponent <= 22) {
        std::uint64_t integer = 0;
        for (const char digit : digits) integer = integer * 10 + static_cast<unsigned>(digit - '0');
        const auto mantissa = static_cast<double>(integer);
        return exponent >= 0 ? mantissa * kPowersOfTen[exponent]
                             : mantissa / kPowersOfTen[-exponent];
    }
    thread_local std::string text;
    text.assign(digits);
    text += 'e';
    text += std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range can only be an underflow here: the range test bounds the magnitude.
    if (error != std::errc()) return 0;
    return value;
}

}  // namespace

std::optional<CellNumber> ParseStrippedNumber(std::string_view text, std::string_view first,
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
    const std::optional<DecimalText> number = ReadNumber(stripped, decimalSeparator);
    if (!number) return std::nullopt;
    const std::optional<FixedPoint> fixedPoint = ToFixedPoint(*number);
    if (!fixedPoint) return std::nullopt;
    CellNumber cell;
    cell.fixedPoint = percentage ? DivideBy100(*fixedPoint) : *fixedPoint;
    cell.value = NearestDouble(number->digits, number->exponent - (percentage ? 2 : 0));
    if (number->negative && cell.value != 0) cell.value = -cell.value;
    cell.leadingZeros = number->integerDigits >= 2 && number->digits.front() == '0';
    return cell;
}

namespace {

std::optional<CellNumber> ParseSignedNumber(std::string_view text,
                                            const RegionalSettings& regional) {
    std::optional<CellNumber> number = ParseStrippedNumber(
        text, regional.currencySymbol, regional.thousandsSeparator, regional.decimalSeparator);
    if (!number && !regional.onlyRegionalNumbers)
        number = ParseStrippedNumber(text, "$", ",", regional.decimalSeparator);
    return number;
}

// "(1,234.50)" or "1,234.50-": the number inside, negated; a sign inside is no number.
std::optional<CellNumber> ParseAccountingNegative(std::string_view text,
                                                  const RegionalSettings& regional) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string_view::npos || first == last) return std::nullopt;
    text = text.substr(first, last - first + 1);
    std::string_view inner;
    if (text.front() == '(' && text.back() == ')') {
        inner = text.substr(1, text.size() - 2);
    } else if (text.back() == '-') {
        inner = text.substr(0, text.size() - 1);
    } else {
        return std::nullopt;
    }
    if (inner.find_first_of("+-()") != std::string_view::npos) return std::nullopt;
    std::optional<CellNumber> number = ParseSignedNumber(inner, regional);
    if (!number) return std::nullopt;
    number->fixedPoint = -number->fixedPoint;
    if (number->value != 0) number->value = -number->value;
    return number;
}

}  // namespace

std::optional<CellNumber> ParseCellNumber(std::string_view text, const RegionalSettings& regional) {
    // A number needs a digit or a decimal separator; most labels have neither.
    if (text.find_first_of("0123456789") == std::string_view::npos &&
        text.find(regional.decimalSeparator) == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<CellNumber> number = ParseSignedNumber(text, regional);
    if (!number && regional.accountingNegatives) number = ParseAccountingNegative(text, regional);
    // Codes such as cost centre 00123 keep their zeros as text.
    if (number && number->leadingZeros) return std::nullopt;
    return number;
}

}  // namespace colvanta
