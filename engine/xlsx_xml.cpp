#include "engine/xlsx_xml.h"

#include <charconv>
#include <cmath>

namespace colvanta {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscapedUnit(std::string& out, unsigned unit) {
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    out += '_';
}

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
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '_':
                if (EscapeLookalikeAt(utf8, i)) {
                    AppendEscapedUnit(out, '_');
                    continue;
                }
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n') {
                    AppendEscapedUnit(out, c);
                    continue;
                }
                // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
                if (c == 0xEF && i + 2 < utf8.size() && utf8[i + 1] == '\xBF' &&
                    (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
                    AppendEscapedUnit(out, utf8[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF);
                    i += 2;
                    continue;
                }
        }
        out += static_cast<char>(c);
    }
}

void AppendAttributeText(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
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

void AppendShortestNumber(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    out.append(text, end.ptr);
}

double StoredColumnWidth(double characters) {
    // Digits of 7 pixels and 5 pixels of margin, in 256ths of a character.
    constexpr double kDigit = 7, kPadding = 5;
    if (characters <= 0) return 0;
    if (characters < 1) return std::floor(characters * (kDigit + kPadding) / kDigit * 256) / 256;
    return std::floor((characters * kDigit + kPadding) / kDigit * 256) / 256;
}

}  // namespace colvanta
