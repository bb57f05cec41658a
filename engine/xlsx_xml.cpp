#include "engine/xlsx_xml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace colvanta {

using namespace std::string_view_literals;
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscapedUnit(std::string& out, unsigned unit) {
    out += "_x"sv;
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    out += '_';
}

// The bytes AppendCellText looks at: control characters, XML's specials, the start of an
// escape and the lead byte of U+FFFE and U+FFFF.
constexpr std::array<bool, 256> kMayNeedEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    for (const unsigned char c : {'&', '<', '>', '_'}) table[c] = true;
    table[0xEF] = true;
    return table;
}();

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether `text` holds _xHHHH_ at `at`, which a reader would take for an escape.
bool EscapeLookalikeAt(std::string_view text, std::size_t at) {
    return at + 7 <= text.size() && text[at + 1] == 'x' && IsHex(text[at + 2]) &&
           IsHex(text[at + 3]) && IsHex(text[at + 4]) && IsHex(text[at + 5]) && text[at + 6] == '_';
}

}  // namespace

void AppendCellText(std::string& out, std::string_view utf8) {
    std::size_t plain = 0;  // where the text not yet appended begins
    const auto escape = [&](std::size_t at, std::size_t length, std::string_view replacement) {
        out.append(utf8.substr(plain, at - plain));
        out.append(replacement);
        plain = at + length;
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Most bytes are themselves.
        if (!kMayNeedEscape[c]) continue;
        if (c == '&') {
            escape(i, 1, "&amp;"sv);
        } else if (c == '<') {
            escape(i, 1, "&lt;"sv);
        } else if (c == '>') {
            escape(i, 1, "&gt;"sv);
        } else if (c == '_') {
            if (EscapeLookalikeAt(utf8, i)) escape(i, 1, "_x005F_"sv);
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n') {
                std::string unit;
                AppendEscapedUnit(unit, c);
                escape(i, 1, unit);
            }
        } else if (i + 2 < utf8.size() && utf8[i + 1] == '\xBF' &&
                   (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
            escape(i, 3, utf8[i + 2] == '\xBE' ? "_xFFFE_"sv : "_xFFFF_"sv);
            i += 2;
        }
    }
    out.append(utf8.substr(plain));
}

bool IsPlainCellText(std::string_view utf8) {
    return std::none_of(utf8.begin(), utf8.end(),
                        [](char c) { return kMayNeedEscape[static_cast<unsigned char>(c)]; });
}

void AppendAttributeText(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;"sv;
                break;
            case '<':
                out += "&lt;"sv;
                break;
            case '>':
                out += "&gt;"sv;
                break;
            case '"':
                out += "&quot;"sv;
                break;
            default:
                out += c;
        }
    }
}

bool NeedsSpacePreserved(std::string_view utf8) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !utf8.empty() && (space(utf8.front()) || space(utf8.back()));
}

char* WriteShortestNumber(char* out, double value) {
    // Whole numbers, dates among them, as integers: the same text, made far faster.
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (value == std::trunc(value) && std::fabs(value) < kExactIntegers)
        return std::to_chars(out, out + kMostNumberChars, static_cast<std::int64_t>(value)).ptr;
    return std::to_chars(out, out + kMostNumberChars, value).ptr;
}

void AppendShortestNumber(std::string& out, double value) {
    char text[kMostNumberChars];
    out.append(text, WriteShortestNumber(text, value));
}

char* WriteCellNumber(char* out, const CellNumber& number) {
    // Up to 15 significant digits a double gives back every decimal of that many, so
    // the digits as written, without the zeros at either end, are the shortest text
    // of the value: written from them, not found again from the double.
    std::string_view digits = number.digits;
    std::int64_t exponent = number.exponent;
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
        ++exponent;
    }
    const auto size = static_cast<std::int64_t>(digits.size());
    if (digits.empty() || size > 15 || exponent > 0 || exponent < -20 || number.value == 0)
        return WriteShortestNumber(out, number.value);
    const auto put = [&out](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    if (number.value < 0) *out++ = '-';
    const std::int64_t pointAt = size + exponent;  // digits before the decimal point
    if (exponent == 0) {
        put(digits);
    } else if (pointAt <= 0) {
        put("0."sv);
        out = std::fill_n(out, -pointAt, '0');
        put(digits);
    } else {
        put(digits.substr(0, static_cast<std::size_t>(pointAt)));
        *out++ = '.';
        put(digits.substr(static_cast<std::size_t>(pointAt)));
    }
    return out;
}

double StoredColumnWidth(double characters) {
    // Digits of 7 pixels and 5 pixels of margin, in 256ths of a character.
    constexpr double kDigit = 7, kPadding = 5;
    if (characters <= 0) return 0;
    if (characters < 1) return std::floor(characters * (kDigit + kPadding) / kDigit * 256) / 256;
    return std::floor((characters * kDigit + kPadding) / kDigit * 256) / 256;
}

}  // namespace colvanta
