#include "engine/cell_number.h"

#include "engine/csv_quote.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace colvanta {
namespace {

struct NumberCase {
    const char* text;
    std::optional<FixedPoint> value;  // times 10000; nullopt for a label
};

const RegionalSettings kUsSettings{"$", ",", ".", TextEncoding::SingleByte};

TEST(ParseCellNumber, ReadsNumbersWithUsSeparators) {
    const NumberCase cases[] = {
        {"12.50", 125000},
        {"1,234.56", 12345600},
        {"$1,234", 12340000},
        {"-$1,234.50", -12345000},
        {"007", 70000},
        {".5", 5000},
        {"5.", 50000},
        {"1e3", 10000000},
        {"1E+2", 1000000},
        {"25e-1", 25000},
        {"1e", 10000},  // an exponent without digits is 0
        {".", 0},
        {"  42  ", 420000},
        {"+3", 30000},
        {"0.00005", 0},  // half a unit rounds to even
        {"0.00015", 2},  // 1.5 units rounds to 2
        {"0.000051", 1},
        {"-0.00015", -2},
        {"50%", 5000},
        {"12.345%", 1234},  // 1234.5 rounds to even
        {"12.355%", 1236},
        {"%", std::nullopt},
        {"$5%", std::nullopt},  // with "%" neither "$" nor "," is removed
        {"1,000%", std::nullopt},
        {"(12)", std::nullopt},
        {"12-", std::nullopt},
        {"- 12", std::nullopt},
        {"1 234", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"e5", std::nullopt},
        {"abc", std::nullopt},
        {"1e499", std::nullopt},                   // far beyond the range
        {"0e999", 0},                              // the exponent stops at 999, no digits left over
        {"1e5000", std::nullopt},                  // digits left over after the exponent passed 500
        {"1e-600", 0},                             // far below the smallest unit
        {"900000000000000", 9000000000000000000},  // 9 x 10^14 fits
        {"1000000000000000", std::nullopt},        // 10^15 times 10000 does not
        {"922337203685477.5807", 9223372036854775807},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", std::numeric_limits<FixedPoint>::min()},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ParseCellNumber(c.text, kUsSettings), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseCellNumber, UsesTheRegionalSeparatorsFirst) {
    const RegionalSettings german{"€", ".", ",", TextEncoding::SingleByte};
    const NumberCase cases[] = {
        {"1.234,5", 12345000}, {"1.234,5 €", 12345000},
        {"12,5%", 1250},       {"$1,5", 150000},  // the fixed pass removes "$" and "," too: 15
        {"1.5", 150000},                          // "." is removed as the thousands separator
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ParseCellNumber(c.text, german), c.value) << '"' << c.text << '"';
    }
}

TEST(CsvQuote, QuotesOnlyCommasAndDoubleQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"b\"", "\"\"\"b\"\"\""},
        {"1,234.56", "\"1,234.56\""},
        {"plain text", "plain text"},
        {"tab\there; semi", "tab\there; semi"},
        {"", ""},
    };
    for (const auto& [cell, written] : cases) EXPECT_EQ(CsvQuote(cell), written) << cell;
}

}  // namespace
}  // namespace colvanta
