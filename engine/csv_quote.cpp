/*
 * Decides whether a cell needs CSV quoting and writes it in the fitting form. One scan looks for
 * double quotes and commas together, and WriteCsvQuoted picks from its result a plain block copy,
 * a block copy between quotes, or byte-by-byte escaping. The writers fill the caller's buffer and
 * return the new end; CsvQuote wraps them with padded buffers of its own.
 */
#include "engine/csv_quote.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colvanta {
namespace {

struct QuoteNeeds {
    bool quote = false;
    bool comma = false;
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline QuoteNeeds FindQuoteNeeds(std::string_view cell) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    std::uint32_t quotes = 0;
    std::uint32_t commas = 0;
    for (std::size_t i = 0; i < cell.size(); i += 16) {
        const std::size_t left = cell.size() - i;
        // Masks off bytes behind the cell, so that a comma there does not count: a 20-byte cell
        // has 4 left in its second block, giving (1 << 4) - 1 = 0xF.
        const std::uint32_t inCell = left >= 16 ? 0xFFFF : (1u << left) - 1;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.data() + i));
        quotes |=
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))) & inCell;
        commas |=
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))) & inCell;
    }
    return {quotes != 0, commas != 0};
}
#else
[[gnu::always_inline]] inline QuoteNeeds FindQuoteNeeds(std::string_view cell) {
    QuoteNeeds needs;
    for (const char c : cell) {
        needs.quote |= c == '"';
        needs.comma |= c == ',';
    }
    return needs;
}
#endif

}  // namespace

bool NeedsCsvQuotes(std::string_view cell) {
    const QuoteNeeds needs = FindQuoteNeeds(cell);
    return needs.quote || needs.comma;
}

char* WriteCsvEscaped(char* out, std::string_view text) {
    for (const char c : text) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    return out;
}

char* WriteCell(char* out, std::string_view cell) {
    // A 20-byte cell copies 32 bytes, yet the returned end is out + 20, so the next write covers
    // the surplus.
    for (std::size_t i = 0; i < cell.size(); i += 16) std::memcpy(out + i, cell.data() + i, 16);
    return out + cell.size();
}

char* WriteCsvQuoted(char* out, std::string_view cell) {
    const QuoteNeeds needs = FindQuoteNeeds(cell);
    if (!needs.quote && !needs.comma) return WriteCell(out, cell);
    *out++ = '"';
    out = needs.quote ? WriteCsvEscaped(out, cell) : WriteCell(out, cell);
    *out++ = '"';
    return out;
}

std::string CsvQuote(std::string_view cell) {
    std::string padded(cell);
    padded.append(kCellSlack, '\0');
    // The worst case is a cell of quotes alone: three of them take 2 * 3 + 2 = 8 bytes, plus the
    // slack for block copies.
    std::string quoted(2 * cell.size() + 2 + kCellSlack, '\0');
    const char* end = WriteCsvQuoted(quoted.data(), std::string_view(padded.data(), cell.size()));
    quoted.resize(static_cast<std::size_t>(end - quoted.data()));
    return quoted;
}

}  // namespace colvanta
