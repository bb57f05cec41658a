#include "engine/column_scan.h"

#include <cstring>

namespace colvanta {

void ScanLineColumns(std::string_view columns, std::vector<TColNode>& fields) {
    fields.clear();
    const char* s = columns.data();
    const std::size_t n = columns.size();
    std::size_t i = 0;  // 0-based
    while (i < n && s[i] == ' ') ++i;
    while (i < n) {
        const std::size_t start = i;
        // The first pair of spaces after the field's first byte ends the field.
        std::size_t end = start + 2 > n ? start + 2 : n;  // 1-based, when no pair follows
        std::size_t q = start + 1;
        while (q + 1 < n) {
            const void* space = std::memchr(s + q, ' ', n - 1 - q);
            if (!space) break;
            q = static_cast<std::size_t>(static_cast<const char*>(space) - s);
            if (s[q + 1] == ' ') {
                end = q + 2;
                break;
            }
            q += 2;
        }
        fields.push_back({static_cast<std::int64_t>(start + 1), static_cast<std::int64_t>(end), {}});
        i = end;
        while (i < n && s[i] == ' ') ++i;
    }
}

std::string_view TrimControlAndSpace(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
    return text.substr(first, last - first);
}

}  // namespace colvanta
