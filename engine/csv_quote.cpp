#include "engine/csv_quote.h"

#include <cstdint>
#include <cstring>

namespace colvanta {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The high bit of each byte of `word` that equals `byte`. The lowest flagged byte is
// always a true match, so masking off high bytes keeps the answer exact.
std::uint64_t MatchingBytes(std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kHighBits;
}

struct QuoteNeeds {
    bool quote = false;
    bool comma = false;
};

QuoteNeeds FindQuoteNeeds(std::string_view cell) {
    std::uint64_t quotes = 0;
    std::uint64_t commas = 0;
    for (std::size_t i = 0; i < cell.size(); i += 8) {
        const std::size_t left = cell.size() - i;
        const std::uint64_t inCell = left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
        const std::uint64_t word = Load(cell.data() + i);
        quotes |= MatchingBytes(word, '"') & inCell;
        commas |= MatchingBytes(word, ',') & inCell;
    }
    return {quotes != 0, commas != 0};
}

}  // namespace

char* WriteCell(char* out, std::string_view cell) {
    for (std::size_t i = 0; i < cell.size(); i += 8) std::memcpy(out + i, cell.data() + i, 8);
    return out + cell.size();
}

char* WriteCsvQuoted(char* out, std::string_view cell) {
    const QuoteNeeds needs = FindQuoteNeeds(cell);
    if (!needs.quote && !needs.comma) return WriteCell(out, cell);
    *out++ = '"';
    if (!needs.quote) {
        out = WriteCell(out, cell);
    } else {
        for (const char c : cell) {
            if (c == '"') *out++ = '"';
            *out++ = c;
        }
    }
    *out++ = '"';
    return out;
}

std::string CsvQuote(std::string_view cell) {
    std::string padded(cell);
    padded.append(kCellSlack, '\0');
    std::string quoted(2 * cell.size() + 2 + kCellSlack, '\0');
    const char* end = WriteCsvQuoted(quoted.data(), std::string_view(padded.data(), cell.size()));
    quoted.resize(static_cast<std::size_t>(end - quoted.data()));
    return quoted;
}

}  // namespace colvanta
