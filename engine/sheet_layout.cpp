/*
 * Derives a sheet's name, column widths and number-format indexes, three jobs that share no state.
 * Widths are gathered cell by cell through See and worked out by Widths, while format numbers are
 * given out as formats are first met and hold until Clear.
 */
#include "engine/sheet_layout.h"

#include "common/path_helpers.h"
#include "engine/display_columns.h"
#include "engine/source_text.h"

#include <algorithm>

namespace colvanta {
namespace {

constexpr double kWidestColumn = 60;
constexpr double kDefaultWidth = 8.43;

}  // namespace

std::string SheetNameFor(std::string_view fileName) {
    std::string name = ExtractFileName(fileName);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    for (char& c : name) {
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos ||
            static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // At most 31 characters, cut on a character boundary.
    std::size_t characters = 0, end = 0;
    // Counts only bytes that begin a character and stops at the 32nd, so the 31st keeps its
    // continuation bytes: 40 two-byte letters are cut to 62 bytes.
    for (; end < name.size(); ++end) {
        if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && ++characters > 31) break;
    }
    name.resize(end);
    // Comes after the cut, which can leave an apostrophe at the end.
    if (!name.empty() && name.front() == '\'') name.front() = '_';
    if (!name.empty() && name.back() == '\'') name.back() = '_';
    if (!IsValidUtf8(name)) {
        for (char& c : name) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '_';
        }
    }
    return name.empty() ? "Sheet1" : name;
}

void SheetColumnWidths::See(std::size_t column, std::string_view utf8) {
    if (utf8.find_first_not_of("-=_*~. ") == std::string_view::npos) return;
    if (widest_.size() <= column) widest_.resize(column + 1, 0);
    const auto width = static_cast<double>(display_.Map(utf8, TextEncoding::Utf8).size());
    widest_[column] = std::max(widest_[column], width);
}

std::vector<double> SheetColumnWidths::Widths() const {
    std::vector<double> widths(widest_.size(), 0);
    for (std::size_t k = 0; k < widest_.size(); ++k) {
        const double width = std::min(widest_[k] + 1.5, kWidestColumn);
        // A widest text of 6 gives 7.5 and stays 0, 7 gives 8.5 and is kept, 59 is capped at 60.
        if (width > kDefaultWidth) widths[k] = width;
    }
    return widths;
}

std::uint16_t PartNumberFormats::For(const std::string& numberFormat) {
    if (numberFormat.empty() || numberFormat == "General") return 0;
    const auto known = std::find(formats_.begin(), formats_.end(), numberFormat);
    // Taken before push_back, which may invalidate the iterator; for a new format it equals the
    // old size, the place the format is about to get.
    const auto index = static_cast<std::size_t>(known - formats_.begin());
    if (known == formats_.end()) formats_.push_back(numberFormat);
    return static_cast<std::uint16_t>(1 + index);
}

std::uint16_t PartNumberFormats::For(const NumberLook& look) {
    for (const auto& [known, format] : looks_) {
        if (known == look) return format;
    }
    // Goes through the text overload, so looks with the same format text share one number.
    const std::uint16_t format = For(NumberFormatOf(look));
    looks_.emplace_back(look, format);
    return format;
}

}  // namespace colvanta
