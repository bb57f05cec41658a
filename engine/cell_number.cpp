#include "engine/cell_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <vector>

namespace colvanta {
namespace {

// Compares with ASCII directly, so the locale has no say and the bytes of UTF-8 characters are
// simply no digits.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Separators of digit groups: comma, full stop, space, no-break space, narrow no-break
// space, apostrophe, right single quotation mark.
constexpr std::array<std::string_view, 7> kGroupSeparators = {
    ",", ".", " ", "\xC2\xA0", "\xE2\x80\xAF", "'", "\xE2\x80\x99"};

// Longer symbols first, so that "US$" is not read as "US" and "$".
constexpr std::array<std::string_view, 26> kCurrencySymbols = {
    "US$", "HK$", "R$", "C$", "A$", "S$", "Fr.", "Rs.", "$",  "€",  "£",  "¥",  "₹",
    "₩",   "₽", "₺",  "₪",  "₫",  "฿",  "₱",   "₴",   "zł", "Kč", "kr", "Rs", "Ft"};

// Spaces a currency may stand apart from its number by.
std::size_t SpaceAt(std::string_view s, std::size_t at) {
    // The result is the byte length of the space, so a caller can both test it and remove exactly
    // that much. `at` may equal the size but not exceed it, or substr throws.
    if (at < s.size() && s[at] == ' ') return 1;
    if (s.substr(at).starts_with("\xC2\xA0")) return 2;
    if (s.substr(at).starts_with("\xE2\x80\xAF")) return 3;
    return 0;
}

// The mirror of SpaceAt: the length of the space whose last byte lies just before `end`.
std::size_t SpaceBefore(std::string_view s, std::size_t end) {
    if (end >= 1 && s[end - 1] == ' ') return 1;
    if (s.substr(0, end).ends_with("\xC2\xA0")) return 2;
    if (s.substr(0, end).ends_with("\xE2\x80\xAF")) return 3;
    return 0;
}

std::string_view TrimSpaces(std::string_view s) {
    // Most cells come trimmed.
    auto plain = [](char c) {
        // Bytes that begin or end a no-break space are not plain. Some also belong to other
        // characters (\xA0 ends "à"); such texts only take the slower loop below and lose nothing.
        return c > 0x20 && c != '\xC2' && c != '\xE2' && c != '\xAF' && c != '\xA0';
    };
    if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
    for (;;) {
        // Each turn removes one space or control character, so mixed runs of plain and no-break
        // spaces go too. The test for >= 0 spares UTF-8 bytes, which are negative where char is
        // signed and would otherwise pass as control characters.
        if (const std::size_t n = SpaceAt(s, 0);
            n > 0 || (!s.empty() && s[0] <= 0x20 && s[0] >= 0)) {
            s.remove_prefix(n > 0 ? n : 1);
            continue;
        }
        if (const std::size_t n = SpaceBefore(s, s.size());
            n > 0 || (!s.empty() && s.back() <= 0x20 && s.back() >= 0)) {
            s.remove_suffix(n > 0 ? n : 1);
            continue;
        }
        return s;
    }
}

bool IsUpperAscii(char c) {
    return c >= 'A' && c <= 'Z';
}

// The currency symbol or three-letter code `s` starts with (`atEnd`: ends with).
// The bytes the usual symbols begin (or end) with, so that most texts are refused at once.
struct SymbolEdges {
    // The symbols by their first byte and by their last.
    std::array<std::vector<std::string_view>, 256> first;
    std::array<std::vector<std::string_view>, 256> last;
    SymbolEdges() {
        for (const std::string_view symbol : kCurrencySymbols) {
            first[static_cast<unsigned char>(symbol.front())].push_back(symbol);
            last[static_cast<unsigned char>(symbol.back())].push_back(symbol);
        }
    }
};

std::string_view CurrencyAt(std::string_view s, bool atEnd, const NumberSyntaxRules& rules) {
    // No currency starts or ends with a digit: most cells are done here.
    if (s.empty() || IsDigit(atEnd ? s.back() : s.front())) return {};
    static const SymbolEdges kEdges;
    const char edge = atEnd ? s.back() : s.front();
    const std::vector<std::string_view>& usual =
        (atEnd ? kEdges.last : kEdges.first)[static_cast<unsigned char>(edge)];
    std::string_view best;
    auto consider = [&](std::string_view symbol) {
        if (symbol.empty() || symbol.size() <= best.size()) return;
        if ((atEnd ? symbol.back() : symbol.front()) != (atEnd ? s.back() : s.front())) return;
        if (atEnd ? s.ends_with(symbol) : s.starts_with(symbol)) best = symbol;
    };
    for (const std::string& symbol : rules.currencies) consider(symbol);
    if (rules.onlyTheseCurrencies) return best;
    for (const std::string_view symbol : usual) consider(symbol);
    if (best.empty() && s.size() > 3 && IsUpperAscii(edge)) {
        // A code such as EUR stands apart from the letters around it.
        const std::string_view code = atEnd ? s.substr(s.size() - 3) : s.substr(0, 3);
        const bool apart = atEnd ? SpaceBefore(s, s.size() - 3) > 0 || IsDigit(s[s.size() - 4])
                                 : SpaceAt(s, 3) > 0 || IsDigit(s[3]);
        if (IsUpperAscii(code[0]) && IsUpperAscii(code[1]) && IsUpperAscii(code[2]) && apart)
            best = code;
    }
    return best;
}

// Rounds digits * 10^scale to an integer, ties to even. Fails when the magnitude
// exceeds `limit`.
std::optional<unsigned __int128> ScaleDigits(std::string_view digits, std::int64_t scale,
                                             unsigned __int128 limit) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    const std::int64_t kept = static_cast<std::int64_t>(digits.size()) + scale;
    if (kept > 20) return std::nullopt;  // more than 20 integer digits never fit
    // Nineteen digits fit 64 bits, which multiply far faster than 128.
    std::uint64_t low = 0;
    std::int64_t i = 0;
    for (; i < kept && i < 19; ++i) {
        const char digit = i < static_cast<std::int64_t>(digits.size()) ? digits[i] : '0';
        low = low * 10 + static_cast<unsigned>(digit - '0');
    }
    unsigned __int128 value = low;
    for (; i < kept; ++i) {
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
    // 123450 gives 1234 with remainder 50 and stays, as 1234 is even; 123550 gives 1235 and moves
    // to 1236.
    if (magnitude > 50 || (magnitude == 50 && (quotient & 1) != 0)) {
        // The step takes its sign from `value`, because the quotient of a small negative value is
        // 0 and has lost it.
        quotient += value < 0 ? -1 : 1;
    }
    return quotient;
}

// digits * 10^exponent rounded to four decimals, when it fits the fixed-point range.
std::optional<FixedPoint> ToFixedPoint(bool negative, std::string_view digits,
                                       std::int64_t exponent) {
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<FixedPoint>::max());
    // Adding 4 to the exponent counts in units of 0.0001. A negative number may be one unit
    // larger, as the 64-bit minimum has no positive counterpart.
    const auto magnitude = ScaleDigits(digits, exponent + 4, negative ? kMax + 1 : kMax);
    if (!magnitude) return std::nullopt;
    // Negated in 128 bits, where 2^63 still has a positive form.
    if (negative) return static_cast<FixedPoint>(-static_cast<__int128>(*magnitude));
    return static_cast<FixedPoint>(*magnitude);
}

// The double nearest to digits * 10^exponent, rounded once.
double NearestDouble(std::string_view digits, std::int64_t exponent) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    // Moving trailing zeros into the exponent lets more numbers use the short way below:
    // "1200000000000000000" becomes 12 and 10^17.
    while (!digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
        ++exponent;
    }
    if (digits.empty()) return 0;
    // Both factors exact in a double, so one multiplication or division rounds once.
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Fifteen digits stay below 2^53 and 10^22 is the largest power of ten a double holds exactly.
    // Beyond either bound a factor would already be rounded, and the result would be rounded
    // twice.
    if (digits.size() <= 15 && exponent >= -22 && exponent <= 22) {
        std::uint64_t integer = 0;
        for (const char digit : digits) integer = integer * 10 + static_cast<unsigned>(digit - '0');
        const auto mantissa = static_cast<double>(integer);
        return exponent >= 0 ? mantissa * kPowersOfTen[exponent]
                             : mantissa / kPowersOfTen[-exponent];
    }
    // Reused between calls on the same thread to avoid an allocation for each long number.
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

// Digit groups as lengths: three after a first of one to three, or the Indian lakh
// grouping (a first of one or two, then twos, then a last three).
bool GroupsAreValid(std::span<const std::size_t> groups) {
    if (groups.size() < 2) return true;
    const bool western = groups[0] >= 1 && groups[0] <= 3 &&
                         std::all_of(groups.begin() + 1, groups.end(),
                                     [](std::size_t length) { return length == 3; });
    if (western) return true;
    if (groups.size() < 3 || groups[0] < 1 || groups[0] > 2 || groups.back() != 3) return false;
    return std::all_of(groups.begin() + 1, groups.end() - 1,
                       [](std::size_t length) { return length == 2; });
}

// The separator of digit groups at `at`, followed by a digit; empty when none.
std::string_view GroupSeparatorAt(std::string_view s, std::size_t at,
                                  const NumberSyntaxRules& rules) {
    if (at >= s.size() || IsDigit(s[at])) return {};
    // Most separators are one byte, and so is the decimal separator: no string compares.
    if (!rules.thousands && rules.decimal.size() == 1 && static_cast<unsigned char>(s[at]) < 0x80) {
        const char c = s[at];
        const bool separator = c == ',' || c == '.' || c == ' ' || c == '\'';
        if (!separator || c == rules.decimal[0] || at + 1 >= s.size() || !IsDigit(s[at + 1]))
            return {};
        return s.substr(at, 1);
    }
    auto fits = [&](std::string_view separator) {
        return !separator.empty() && separator != rules.decimal &&
               s.substr(at).starts_with(separator) && at + separator.size() < s.size() &&
               IsDigit(s[at + separator.size()]);
    };
    if (rules.thousands) return fits(*rules.thousands) ? std::string_view(*rules.thousands) : "";
    for (const std::string_view separator : kGroupSeparators) {
        if (separator.front() == s[at] && fits(separator)) return separator;
    }
    return {};
}

// The number between its signs and symbols: digit groups, decimals, an exponent.
bool ReadDigits(std::string_view s, const NumberSyntaxRules& rules, CellNumber& number) {
    // Holds the length of each digit group; it is kept per thread for reuse and cleared on each
    // call.
    thread_local std::vector<std::size_t> groups;
    groups.clear();
    std::string& digits = number.digits;
    digits.clear();
    std::size_t i = 0;
    std::string_view separator;
    std::size_t groupStart = 0;
    for (;;) {
        const std::size_t runStart = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        digits.append(s.data() + runStart, i - runStart);
        groups.push_back(digits.size() - groupStart);
        const std::string_view next = GroupSeparatorAt(s, i, rules);
        // Grouping ends at a different separator, so "1,234 567" stops at the space and is refused
        // below for its leftover text. An empty first group, as in ",5", ends it too, before the
        // comma is taken as a separator.
        if (next.empty() || (!separator.empty() && next != separator) || groups.back() == 0) break;
        separator = next;
        i += next.size();
        groupStart = digits.size();
    }
    const std::size_t integerDigits = digits.size();
    if (integerDigits >= 2 && digits.front() == '0') return false;  // a code: 00123
    if (!separator.empty() && (digits.front() == '0' || !GroupsAreValid(groups))) return false;
    std::int64_t fractionDigits = 0;
    if (!rules.decimal.empty() && s.substr(i).starts_with(rules.decimal)) {
        i += rules.decimal.size();
        const std::size_t runStart = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        // Decimals join the integer digits and only their count is kept: "12.50" becomes "1250"
        // with two decimals. "5." has none and still passes.
        digits.append(s.data() + runStart, i - runStart);
        fractionDigits = static_cast<std::int64_t>(i - runStart);
    }
    if (digits.empty()) return false;
    std::int64_t exponent = 0;
    // Grouped digits take no exponent, so "1,000e3" fails at the final length test.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E') && separator.empty()) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        // The limit keeps the exponent from overflowing: it stops growing at 500 or more, so 4999
        // is the most it can reach. Digits left after that refuse the text, while leading zeros do
        // not count towards the limit.
        while (i < s.size() && IsDigit(s[i]) && exponent < 500)
            exponent = exponent * 10 + (s[i++] - '0');
        if (i < s.size() && IsDigit(s[i])) return false;
        if (negativeExponent) exponent = -exponent;
        number.look.exponent = true;
    }
    // Anything not consumed, such as a second decimal separator or a letter, makes the text no
    // number.
    if (i != s.size()) return false;
    // "1.5e3" has the digits "15" and the exponent 3 - 1 = 2, hence 15 * 10^2.
    number.exponent = exponent - fractionDigits;
    number.look.grouped = !separator.empty();
    number.look.decimals = static_cast<int>(fractionDigits);
    return true;
}

// What the reading of the common shape found.
enum class PlainReading { Number, NotANumber, NotPlain };

// The common shape read in one pass: a sign, digits in groups split by one single-byte
// separator, a single-byte decimal separator and digits, at most 15 digits in all, no
// exponent. A text that begins with a sign or a digit and ends with a digit has no
// symbol to take off, so what the full reading would decide is the digits' alone; any
// other shape is NotPlain and read in full.
PlainReading ReadPlainNumber(std::string_view s, const NumberSyntaxRules& rules,
                             CellNumber& number) {
    if (rules.decimal.size() != 1 || static_cast<unsigned char>(rules.decimal[0]) >= 0x80)
        return PlainReading::NotPlain;
    const char decimal = rules.decimal[0];
    // The only separator of groups a text may use; 0: any usual one but the decimal.
    char only = 0;
    bool groups = true;
    if (rules.thousands) {
        if (rules.thousands->empty()) {
            groups = false;
        } else if (rules.thousands->size() != 1 || *rules.thousands == rules.decimal ||
                   static_cast<unsigned char>((*rules.thousands)[0]) >= 0x80) {
            return PlainReading::NotPlain;
        } else {
            only = (*rules.thousands)[0];
        }
    }
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') ++i;
    if (i >= s.size() || !IsDigit(s[i]) || !IsDigit(s.back())) return PlainReading::NotPlain;
    std::uint64_t mantissa = 0;
    std::size_t count = 0;  // digits read
    std::string& digits = number.digits;
    digits.clear();
    auto run = [&] {
        const std::size_t start = i;
        while (i < s.size() && IsDigit(s[i])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
            ++i;
        }
        digits.append(s.data() + start, i - start);
        count += i - start;
        return i - start;
    };
    auto separatorAt = [&](std::size_t at) {
        if (!groups || at + 1 >= s.size() || !IsDigit(s[at + 1])) return false;
        const char c = s[at];
        if (only) return c == only;
        return c != decimal && (c == ',' || c == '.' || c == ' ' || c == '\'');
    };
    std::size_t lengths[8];
    std::size_t groupCount = 0;
    char separator = 0;
    for (;;) {
        if (groupCount == std::size(lengths)) return PlainReading::NotPlain;
        lengths[groupCount++] = run();
        if (count > 15) return PlainReading::NotPlain;
        if (i >= s.size() || !separatorAt(i)) break;
        if (separator && s[i] != separator) return PlainReading::NotANumber;
        separator = s[i++];
    }
    if (count >= 2 && digits.front() == '0') return PlainReading::NotANumber;  // 00123
    if (separator) {
        if (digits.front() == '0' || !GroupsAreValid({lengths, groupCount}))
            return PlainReading::NotANumber;
    }
    std::size_t fraction = 0;
    if (i < s.size() && s[i] == decimal) {
        ++i;
        fraction = run();
        if (count > 15) return PlainReading::NotPlain;
    }
    if (i < s.size()) {
        // An exponent, or a separator of more than one byte (a no-break space).
        const bool other = s[i] == 'e' || s[i] == 'E' || static_cast<unsigned char>(s[i]) >= 0x80;
        return other ? PlainReading::NotPlain : PlainReading::NotANumber;
    }
    // Four decimals of the value, rounded half to even, within the fixed-point range.
    constexpr std::uint64_t kPowers[] = {1,         10,         100,         1000,
                                         10000,     100000,     1000000,     10000000,
                                         100000000, 1000000000, 10000000000, 100000000000};
    std::uint64_t magnitude = mantissa;
    if (fraction <= 4) {
        const std::uint64_t scale = kPowers[4 - fraction];
        const std::uint64_t limit =
            static_cast<std::uint64_t>(std::numeric_limits<FixedPoint>::max()) + (negative ? 1 : 0);
        if (magnitude > limit / scale) return PlainReading::NotANumber;
        magnitude *= scale;
    } else {
        const std::uint64_t divisor = kPowers[fraction - 4];
        const std::uint64_t quotient = magnitude / divisor, remainder = magnitude % divisor;
        magnitude = quotient +
                    (2 * remainder > divisor || (2 * remainder == divisor && (quotient & 1) != 0));
    }
    number.fixedPoint =
        negative ? static_cast<FixedPoint>(0 - magnitude) : static_cast<FixedPoint>(magnitude);
    // Both exact in a double, so the one division rounds once.
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    number.value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    if (negative && number.value != 0) number.value = -number.value;
    number.negative = negative;
    number.exponent = -static_cast<std::int64_t>(fraction);
    number.decorated = false;
    NumberLook& look = number.look;
    look.grouped = separator != 0;
    look.decimals = static_cast<int>(fraction);
    look.percent = look.parentheses = look.exponent = look.currencyFirst = false;
    look.currencySpaced = false;
    look.currency.clear();
    return PlainReading::Number;
}

}  // namespace

bool ReadCellNumber(std::string_view text, const NumberSyntaxRules& rules, CellNumber& number) {
    const std::string_view s = TrimSpaces(text);
    if (s.empty()) return false;
    switch (ReadPlainNumber(s, rules, number)) {
        case PlainReading::Number:
            return true;
        case PlainReading::NotANumber:
            return false;
        case PlainReading::NotPlain:
            break;
    }
    // Cheap refusal: most labels hold no digit.
    if (std::none_of(s.begin(), s.end(), IsDigit)) return false;
    std::optional<CellNumber> full = ReadCellNumberInFull(s, rules);
    if (!full) return false;
    number = std::move(*full);
    return true;
}

std::optional<CellNumber> ReadCellNumber(std::string_view text, const NumberSyntaxRules& rules) {
    CellNumber number;
    if (!ReadCellNumber(text, rules, number)) return std::nullopt;
    return number;
}

std::optional<CellNumber> ReadCellNumberInFull(std::string_view text,
                                               const NumberSyntaxRules& rules) {
    std::string_view s = TrimSpaces(text);
    if (s.empty() || std::none_of(s.begin(), s.end(), IsDigit)) return std::nullopt;
    CellNumber number;
    NumberLook& look = number.look;
    bool open = false, close = false, sign = false, plus = false, trailingMinus = false;
    for (bool more = true; more && !s.empty();) {
        more = false;
        if (s[0] == '(' && !open && !sign) {
            open = more = true;
            s.remove_prefix(1);
        } else if ((s[0] == '-' || s[0] == '+') && !sign) {
            sign = more = true;
            plus = s[0] == '+';
            s.remove_prefix(1);
        } else if (look.currency.empty()) {
            if (const std::string_view symbol = CurrencyAt(s, false, rules); !symbol.empty()) {
                look.currency = symbol;
                look.currencyFirst = more = true;
                s.remove_prefix(symbol.size());
                if (const std::size_t n = SpaceAt(s, 0)) {
                    look.currencySpaced = true;
                    s.remove_prefix(n);
                }
            }
        }
    }
    // What follows the signs and symbols in front must begin the digits: the symbols
    // at the end never change that.
    if (s.empty() || (!IsDigit(s[0]) && !s.starts_with(rules.decimal))) return std::nullopt;
    for (bool more = true; more && !s.empty();) {
        more = false;
        if (s.back() == ')' && !close) {
            close = more = true;
            s.remove_suffix(1);
        } else if (s.back() == '-' && !trailingMinus && !close) {
            trailingMinus = more = true;
            s.remove_suffix(1);
        } else if (s.back() == '%' && !look.percent) {
            look.percent = more = true;
            s.remove_suffix(1);
            s.remove_suffix(SpaceBefore(s, s.size()));
        } else if (look.currency.empty()) {
            if (const std::string_view symbol = CurrencyAt(s, true, rules); !symbol.empty()) {
                look.currency = symbol;
                more = true;
                s.remove_suffix(symbol.size());
                if (const std::size_t n = SpaceBefore(s, s.size())) {
                    look.currencySpaced = true;
                    s.remove_suffix(n);
                }
            }
        }
    }
    if (s.empty() || (!IsDigit(s[0]) && !s.starts_with(rules.decimal))) return std::nullopt;
    if (open != close) return std::nullopt;
    look.parentheses = open;
    const int negatives = (sign && !plus) + trailingMinus + open;
    if (negatives > 1 || (plus && (trailingMinus || open))) return std::nullopt;
    if (look.percent && !look.currency.empty()) return std::nullopt;
    number.decorated = !look.currency.empty() || look.percent || open || trailingMinus;
    if (number.decorated && !rules.decorations) return std::nullopt;
    if ((open || trailingMinus) && !rules.parenthesesAndTrailingMinus) return std::nullopt;
    if (!ReadDigits(s, rules, number)) return std::nullopt;
    number.negative = negatives == 1;
    if (look.percent) number.exponent -= 2;
    // The range test is the design's: four decimals of the value as written.
    const std::optional<FixedPoint> fixedPoint =
        ToFixedPoint(number.negative, number.digits, number.exponent + (look.percent ? 2 : 0));
    if (!fixedPoint) return std::nullopt;
    number.fixedPoint = look.percent ? DivideBy100(*fixedPoint) : *fixedPoint;
    number.value = NearestDouble(number.digits, number.exponent);
    if (number.negative && number.value != 0) number.value = -number.value;
    return number;
}

std::string CellNumber::PlainText() const {
    std::string_view d = digits;
    while (d.size() > 1 && d.front() == '0') d.remove_prefix(1);
    // Zero loses its minus here too, whatever its number of decimals.
    const bool zero = d.find_first_not_of('0') == std::string_view::npos;
    std::string text = negative && !zero ? "-" : "";
    const auto size = static_cast<std::int64_t>(d.size());
    // The two bounds limit the padding to 20 zeros on either side, so a large exponent cannot
    // produce a huge text.
    if (exponent > 20 || -exponent > size + 20) {
        // Far from the decimal point: scientific, still exact.
        std::string_view significant = d;
        while (significant.size() > 1 && significant.back() == '0') significant.remove_suffix(1);
        text += significant.front();
        if (significant.size() > 1) text += "." + std::string(significant.substr(1));
        // The power belongs to the first digit: "15" with exponent 30 gives 1.5e31. Trailing zeros
        // dropped above do not move that digit, so the full size is used.
        return text + "e" + std::to_string(exponent + size - 1);
    }
    if (exponent >= 0) return text + std::string(d) + std::string(exponent, '0');
    // The number of digits before the point. "1250" with exponent -2 gives 2 and "12.50"; "5" with
    // exponent -5 gives -4, so four zeros go between "0." and the 5.
    const std::int64_t pointAt = size + exponent;
    if (pointAt <= 0) return text + "0." + std::string(-pointAt, '0') + std::string(d);
    return text + std::string(d.substr(0, pointAt)) + "." + std::string(d.substr(pointAt));
}

std::string NumberFormatOf(const NumberLook& look) {
    if (look.exponent) return look.percent ? "0.00E+00%" : "";
    // Beyond 15 digits a double holds nothing more to show.
    const int decimals = std::min(look.decimals, 15);
    // A plain integer needs no format of its own. A leading or trailing minus is not part of the
    // look and does not change that.
    if (!look.grouped && decimals == 0 && !look.percent && look.currency.empty() &&
        !look.parentheses)
        return {};
    std::string format = look.grouped ? "#,##0" : "0";
    if (decimals > 0) format += "." + std::string(static_cast<std::size_t>(decimals), '0');
    if (look.percent) format += '%';
    if (!look.currency.empty()) {
        const std::string space = look.currencySpaced ? " " : "";
        // The symbol and its space are quoted so that they show as literal text and not as format
        // codes: "12 EUR" gives 0" EUR".
        format = look.currencyFirst ? "\"" + look.currency + space + "\"" + format
                                    : format + "\"" + space + look.currency + "\"";
    }
    // The section after the semicolon applies to negative values. It repeats the whole format,
    // currency included, inside the parentheses.
    if (look.parentheses) format += ";(" + format + ")";
    return format;
}

}  // namespace colvanta
