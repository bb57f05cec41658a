#include "engine/csv_quote.h"

namespace colvanta {

void AppendCsvQuoted(std::string& line, std::string_view cell) {
    if (cell.find_first_of("\",") == std::string_view::npos) {
        line.append(cell);
        return;
    }
    line.push_back('"');
    for (const char c : cell) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

std::string CsvQuote(std::string_view cell) {
    std::string quoted;
    AppendCsvQuoted(quoted, cell);
    return quoted;
}

}  // namespace colvanta
