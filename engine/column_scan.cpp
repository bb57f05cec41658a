/*
 * Turns a line into a bitmap of its spaces, then finds fields from those bits and the line's
 * length without looking at the characters again. The bitmap must therefore be built on the same
 * line before its fields are listed or counted. Listing and counting both rest on FieldEvents, so
 * they split at the same places.
 */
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
    // The buffer may still hold a longer, earlier line, so the words in use are cleared before
    // bits are OR-ed in.
    if (words_.size() < used_) words_.resize(used_);
    std::memset(words_.data(), 0, used_ * sizeof(std::uint64_t));
    std::uint64_t* words = words_.data();
    std::uint32_t high = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i bar = _mm_set1_epi8('|');
    __m128i bars = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        // `i` is a multiple of 16, so the 16 mask bits land at shift 0, 16, 32 or 48 and never
        // straddle two words.
        words[i / 64] |= static_cast<std::uint64_t>(mask) << (i % 64);
        high |= static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
        bars = _mm_or_si128(bars, _mm_cmpeq_epi8(bytes, bar));
    }
    if (i < n) {
        // The last few bytes through a zero-padded copy, so that no byte past the line
        // is read.
        alignas(16) char tail[16] = {};
        // The zero padding matches neither a space nor a bar and has no high bit, so it leaves all
        // three results unchanged.
        std::memcpy(tail, s + i, n - i);
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        const auto mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        words[i / 64] |= static_cast<std::uint64_t>(mask) << (i % 64);
        high |= static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
        bars = _mm_or_si128(bars, _mm_cmpeq_epi8(bytes, bar));
    }
    hasBar_ = _mm_movemask_epi8(bars) != 0;
#else
    hasBar_ = false;
    for (; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte == ' ') words[i / 64] |= std::uint64_t{1} << (i % 64);
        high |= byte & 0x80;
        hasBar_ = hasBar_ || byte == '|';
    }
#endif
    return high == 0;
}

void ScanLineColumns(std::string_view columns, const SpaceBitmap& spaces,
                     std::vector<FieldSpan>& fields) {
    fields.clear();
    ForEachFieldBound(columns.size(), spaces, [&](std::int64_t start, std::int64_t end) {
        fields.push_back({start, end, {}});
    });
}

std::size_t CountFields(std::size_t length, const SpaceBitmap& spaces) {
    const std::size_t first = spaces.NextNonSpace(0);
    if (first >= length) return 0;
    std::size_t count = 1;
    for (std::size_t w = first / 64; w * 64 < length; ++w) {
        std::uint64_t starts = FieldEvents(length, spaces, w).starts;
        // The first field is already in `count`, so its own start bit must go: "   ab  c" has
        // starts at 3 and 7, and dropping 3 gives 1 + 1 = 2. Shifting twice keeps each shift below
        // 64 when `first % 64` is 63.
        if (w == first / 64) starts &= ~std::uint64_t{0} << (first % 64) << 1;
        count += static_cast<std::size_t>(std::popcount(starts));
    }
    return count;
}

void ScanLineColumns(std::string_view columns, std::vector<FieldSpan>& fields) {
    // A bitmap local to the call allocates each time; the overload above lets a caller reuse one
    // across lines.
    SpaceBitmap spaces;
    spaces.Build(columns);
    ScanLineColumns(columns, spaces, fields);
}

std::string_view TrimControlAndSpace(std::string_view text) {
    const char* first = text.data();
    // Bytes are compared as unsigned, since a signed char would make UTF-8 bytes negative and trim
    // them too.
    const char* last = first + text.size();
    while (first < last && static_cast<unsigned char>(*first) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(last[-1]) <= 0x20) --last;
    return {first, static_cast<std::size_t>(last - first)};
}

}  // namespace colvanta
