#include "engine/column_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colvanta {

bool SpaceBitmap::Build(std::string_view line) {
    const char* s = line.data();
    const std::size_t n = line.size();
    used_ = n / 64 + 2;  // a zero word past the end stops every search
    if (words_.size() < used_) words_.resize(used_);
    std::memset(words_.data(), 0, used_ * sizeof(std::uint64_t));
    std::uint64_t* words = words_.data();
    std::uint32_t high = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        words[i / 64] |= static_cast<std::uint64_t>(mask) << (i % 64);
        high |= static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
    }
    if (i < n) {
        // The last few bytes through a zero-padded copy, so that no byte past the line
        // is read.
        alignas(16) char tail[16] = {};
        std::memcpy(tail, s + i, n - i);
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        words[i / 64] |= static_cast<std::uint64_t>(mask) << (i % 64);
        high |= static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
    }
#else
    for (; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte == ' ') words[i / 64] |= std::uint64_t{1} << (i % 64);
        high |= byte & 0x80;
    }
#endif
    return high == 0;
}

void ScanLineColumns(std::string_view columns, const SpaceBitmap& spaces,
                     std::vector<TColNode>& fields) {
    fields.clear();
    const std::size_t n = columns.size();
    const std::size_t first = spaces.NextNonSpace(0);
    if (first >= n) return;
    // After the first field, a field starts exactly at each non-space preceded by two
    // spaces, and ends at the first run of two or more spaces after it (EndPos is the
    // run's second space). So starts and run beginnings alternate and can be read off
    // the bitmap word by word. Positions below are 0-based.
    fields.push_back({static_cast<std::int64_t>(first + 1), 0, {}});
    for (std::size_t w = first / 64; w * 64 < n; ++w) {
        const std::uint64_t s = spaces.Word(w);
        const std::uint64_t previous = w > 0 ? spaces.Word(w - 1) : 0;
        const std::uint64_t next = spaces.Word(w + 1);
        const std::uint64_t inLine =
            n - w * 64 >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (n - w * 64)) - 1;
        const std::uint64_t spaceBefore = (s << 1) | (previous >> 63);
        const std::uint64_t spaceTwoBefore = (s << 2) | (previous >> 62);
        const std::uint64_t spaceAfter = (s >> 1) | (next << 63);
        const std::uint64_t starts = ~s & inLine & spaceBefore & spaceTwoBefore;
        const std::uint64_t runs = s & spaceAfter & ~spaceBefore;
        std::uint64_t events = starts | runs;
        if (w == first / 64)
            events &= ~std::uint64_t{0} << (first % 64) << 1;  // after the first field's start
        for (; events != 0; events &= events - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(events));
            const auto position = static_cast<std::int64_t>(w * 64 + bit);
            if ((runs >> bit) & 1) {
                fields.back().EndPos = position + 2;
            } else {
                fields.push_back({position + 1, 0, {}});
            }
        }
    }
    // A last field with no run of spaces after it ends with the line, or one beyond it
    // when it starts on the last byte.
    TColNode& last = fields.back();
    if (last.EndPos == 0)
        last.EndPos = std::max<std::int64_t>(last.StartPos + 1, static_cast<std::int64_t>(n));
}

void ScanLineColumns(std::string_view columns, std::vector<TColNode>& fields) {
    SpaceBitmap spaces;
    spaces.Build(columns);
    ScanLineColumns(columns, spaces, fields);
}

std::string_view TrimControlAndSpace(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && static_cast<unsigned char>(*first) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(last[-1]) <= 0x20) --last;
    return {first, static_cast<std::size_t>(last - first)};
}

}  // namespace colvanta
