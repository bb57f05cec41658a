#include "shell/column_display.h"

#include "common/translate.h"
#include "engine/display_columns.h"
#include "engine/report_layout.h"

#include <algorithm>

namespace colvanta {
namespace {

// Cells wider than this are cut in the table, so that a row stays on a terminal line.
constexpr std::size_t kWidestCell = 44;

std::size_t Width(const std::string& text) {
    DisplayColumns columns;
    return columns.Map(text, TextEncoding::Utf8).size();
}

// `text` cut to `width` display columns ("…" at the end when cut) and padded to it.
std::string Fitted(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::string character = text.substr(i, length);
        const std::size_t w = Width(character);
        const bool last = i + length >= text.size();
        if (used + w > width || (!last && used + w == width && Width(text) > width)) {
            out += "…";
            ++used;
            break;
        }
        out += character;
        used += w;
        i += length;
    }
    return out + std::string(width > used ? width - used : 0, ' ');
}

// A control character (a form feed the report keeps) shown as "·", in its column.
std::string Visible(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            out += "·";
        } else {
            out += c;
        }
    }
    return out;
}

// A table row without the spaces that pad its last cell.
std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

const char* TypeName(ColumnType type) {
    switch (type) {
        case ColumnType::Text:
            return "text";
        case ColumnType::Number:
            return "number";
        case ColumnType::Date:
            return "date";
        case ColumnType::Skip:
            return "skip";
        default:
            return "auto";
    }
}

}  // namespace

std::string FormatColumnDisplay(const std::string& report, const std::string& source,
                                const ReportPreview& preview, std::int64_t firstLine) {
    std::string out = report + ": " + source + "\n";
    std::string breaks;
    for (const std::int64_t at : preview.breaks)
        breaks += (breaks.empty() ? "" : ", ") + std::to_string(at);
    out += FormatTranslated("Columns start at display columns 1%s\n",
                            breaks.empty() ? std::string() : ", " + breaks);
    // The breaks marked above the lines, each "|" over the first column of a column.
    std::string marks = "|";
    for (const std::int64_t at : preview.breaks) {
        marks.resize(static_cast<std::size_t>(at - 1), ' ');
        marks += '|';
    }
    auto numbered = [&](std::size_t i) {
        std::string number = std::to_string(firstLine + static_cast<std::int64_t>(i));
        return std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + " ";
    };
    const std::string margin(6, ' ');
    out += "\n" + margin + marks + "\n";
    for (std::size_t i = 0; i < preview.lines.size(); ++i)
        out += numbered(i) + Visible(preview.lines[i].text) + "\n";

    // The cells as a table, each column as wide as its widest cell shown.
    std::vector<std::size_t> widths(preview.types.size(), 1);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        widths[k] =
            std::max(ColumnLetters(k).size(), std::string(TypeName(preview.types[k])).size());
    }
    // A number or a date shows what is stored, so that a misreading shows before a
    // conversion: "1.200,00 → 1200 (number, #,##0.00)".
    std::vector<std::vector<std::string>> shown(preview.lines.size());
    for (std::size_t i = 0; i < preview.lines.size(); ++i) {
        const ReportPreview::Line& line = preview.lines[i];
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            const std::string stored =
                line.heading || k >= line.typed.size() ? "" : line.typed[k].Described();
            shown[i].push_back(stored.empty() ? line.cells[k] : line.cells[k] + " → " + stored);
            if (k < widths.size())
                widths[k] = std::clamp(Width(shown[i].back()), widths[k], kWidestCell);
        }
    }
    std::string names = margin;
    std::string types = margin;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        names += "| " + Fitted(ColumnLetters(k), widths[k]) + " ";
        types += "| " + Fitted(TypeName(preview.types[k]), widths[k]) + " ";
    }
    out += "\n" + Trimmed(names) + "\n" + Trimmed(types) + "\n";
    for (std::size_t i = 0; i < preview.lines.size(); ++i) {
        const ReportPreview::Line& line = preview.lines[i];
        if (line.dropped) {
            out += numbered(i) + Translate("(a repeated page heading: dropped)") + "\n";
            continue;
        }
        std::string row = numbered(i);
        for (std::size_t k = 0; k < widths.size(); ++k) {
            row +=
                "| " + Fitted(k < shown[i].size() ? shown[i][k] : std::string(), widths[k]) + " ";
        }
        out += Trimmed(row) + "\n";
    }
    return out;
}

}  // namespace colvanta
