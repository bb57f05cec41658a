/*
 * Number texts go through ParseCellNumber with regional settings or ReadCellNumber with explicit
 * rules, and the results are held against tables, strtod, a fixed-point quotient or the reading
 * without the shortcut. The tables mostly run through ValueOf, which reduces a result to its
 * double or to nothing. Doubles are compared exactly, so a rounding difference in the last bit
 * fails. The random tests use fixed seeds, so a failing text comes up again on the next run. A
 * short check of CsvQuote closes the tests.
 */
#include "engine/cell_number.h"

#include "engine/column_typing.h"

#include "engine/csv_quote.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace colvanta {
namespace {

// Comparing two optionals checks both questions at once: a label must give nullopt, and a number
// must give exactly this double. It cannot tell -0 from 0, since the two compare equal.
struct NumberCase {
    const char* text;
    std::optional<double> value;  // nullopt for a label
};

// The order is currency, group separator, decimal separator, encoding. Both separators are plain
// literals here, so swapping them would still compile and turn "1,234.56" into a label.
const RegionalSettings kUsSettings{"$", ",", ".", TextEncoding::SingleByte};

std::optional<double> ValueOf(std::string_view text, const RegionalSettings& regional) {
    const std::optional<CellNumber> number = ParseCellNumber(text, regional);
    if (!number) return std::nullopt;
    return number->value;
}

TEST(ParseCellNumber, ReadsNumbersWithUsSeparators) {
    // The range cases near 922337203685477.58 cannot be decided on doubles: neighbours there lie
    // 0.125 apart, so the texts ending in .5807 and .5808 have the same nearest double. Only the
    // value times 10000 separates them, 9223372036854775807 being the largest signed 64-bit
    // integer. The negative side reaches one further, which is why -922337203685477.5808 is still
    // a number.
    const NumberCase cases[] = {
        {"12.50", 12.5},
        {"1,234.56", 1234.56},
        {"$1,234", 1234},
        {"-$1,234.50", -1234.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E+2", 100},
        {"25e-1", 2.5},
        {"1e", 1},            // an exponent without digits is 0
        {".", std::nullopt},  // a digit at least: a lone "." marks a missing value
        {"  42  ", 42},
        {"+3", 3},
        {"50%", 0.5},
        {"%", std::nullopt},
        {"$5%", std::nullopt},  // with "%" neither "$" nor "," is removed
        {"1,000%", 10},
        {"(12)", -12},  // read alone, as a column of numbers reads it
        {"12-", -12},
        {"(-12)", std::nullopt},
        {"(12", std::nullopt},
        {"- 12", std::nullopt},
        {"1 234", 1234},
        {"12 34", std::nullopt},
        {"1,2345", std::nullopt},
        {"42,10", std::nullopt},  // "," groups three digits, never two
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"e5", std::nullopt},
        {"abc", std::nullopt},
        {"1e499", std::nullopt},   // far beyond the range
        {"0e999", 0},              // the exponent stops at 999, no digits left over
        {"1e5000", std::nullopt},  // digits left over after the exponent passed 500
        {"900000000000000", 9e14},
        {"1000000000000000", std::nullopt},  // 10^15 times 10000 exceeds 64 bits
        {"922337203685477.5807", 922337203685477.5807},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", -922337203685477.5808},
    };
    for (const NumberCase& c : cases) {
        // The quotes around the text make leading and trailing blanks visible in a failure, as in
        // "  42  ".
        EXPECT_EQ(ValueOf(c.text, kUsSettings), c.value) << '"' << c.text << '"';
    }
}

// A value derived from the fixed-point field would fail here: "12.345%" has the fixed-point value
// 1234, which is 0.1234, while the double has to be 0.12345.
TEST(ParseCellNumber, KeepsTheFullValue) {
    // The nearest double to the exact decimal value, not the value rounded to four
    // decimals; a percentage is divided by 100 before the one rounding.
    const NumberCase cases[] = {
        {"1.084537", 1.084537},
        {"0.000023", 0.000023},
        {"0.00005", 0.00005},
        {"-0.00015", -0.00015},
        {"1e-7", 1e-7},
        {"1e-600", 0},  // below the smallest double
        {"12.345%", 0.12345},
        {"0.1%", 0.001},
        {"1.5e-3%", 1.5e-5},
        {"123456789012.345678", 123456789012.345678},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846},
        {"0.30000000000000000000000000001", 0.3},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ValueOf(c.text, kUsSettings), c.value) << '"' << c.text << '"';
    }
    // The sign bit needs its own check because -0.0 == 0.0 holds. The texts reach zero in
    // different ways: "-0" has no digit but zero, while "-1e-600" has a nonzero digit and becomes
    // zero only by underflow.
    for (const char* zero : {"-0", "-0.000", "-0%", "-1e-600"}) {
        const std::optional<double> value = ValueOf(zero, kUsSettings);
        ASSERT_TRUE(value) << zero;
        EXPECT_FALSE(std::signbit(*value)) << zero;
    }
}

TEST(ParseCellNumber, FourDecimalsGiveTheSameDoubleAsTheFixedPointQuotient) {
    std::uint64_t seed = 99;
    for (int i = 0; i < 20000; ++i) {
        // A linear congruential step that wraps modulo 2^64, which is well defined for unsigned
        // integers.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift drops the 11 low bits, the least random ones of such a generator, and leaves
        // 53. Subtracting 2^52 centres the range on zero, so the magnitude is at most 2^52 and
        // converts to double exactly. The division by 10000.0 further down then rounds just once
        // and gives the nearest double to the written decimal.
        const auto fixed = static_cast<std::int64_t>((seed >> 11) % (std::uint64_t{1} << 53)) -
                           (std::int64_t{1} << 52);
        const std::int64_t magnitude = fixed < 0 ? -fixed : fixed;
        char fraction[8];
        // The padding keeps the zeros after the point: a magnitude of 50007 must become "5.0007",
        // not "5.7". Four digits and the terminator fit the buffer.
        std::snprintf(fraction, sizeof fraction, "%04lld",
                      static_cast<long long>(magnitude % 10000));
        // The sign comes from the whole value, not from the integer part, which loses it for small
        // numbers: -5 gives the integer part 0 and must be written "-0.0005".
        const std::string text =
            (fixed < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
        const std::optional<CellNumber> number = ParseCellNumber(text, kUsSettings);
        ASSERT_TRUE(number) << text;
        EXPECT_EQ(number->fixedPoint, fixed) << text;
        const double before = static_cast<double>(fixed) / 10000.0;
        EXPECT_EQ(number->value, before == 0 ? 0.0 : before) << text;
    }
}

TEST(ParseCellNumber, ValuesAreTheNearestDoubleOnRandomTexts) {
    // The plain transcription: strtod reads the exact decimal value and rounds it once;
    // a percentage is the same digits a hundred times smaller.
    std::mt19937_64 random(7);
    auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string integer = digits(random() % 16);
        // The first integer digit is never 0, because a text such as "012.5" would be refused as a
        // code and test no rounding.
        if (!integer.empty()) integer[0] = static_cast<char>('1' + random() % 9);
        // With up to 15 integer and 21 fraction digits a text can hold far more than the 17
        // significant digits that identify a double, so digits well past those can still decide
        // the rounding.
        const std::string fraction = digits(random() % 22);
        // Without this, a lone "." with an exponent would be tried, which has no digit in its
        // mantissa.
        if (integer.empty() && fraction.empty()) continue;
        const int exponent = static_cast<int>(random() % 41) - 30;
        const bool percentage = random() % 4 == 0;
        const std::string sign = random() % 2 ? "-" : "";
        const std::string mantissa = sign + integer + "." + fraction;
        const std::string text =
            mantissa + "e" + std::to_string(exponent) + (percentage ? "%" : "");
        const std::optional<CellNumber> number = ParseCellNumber(text, kUsSettings);
        // Exponents go up to 10, so a mantissa of 15 integer digits can come near 10^25. Such a
        // text is refused and leaves no value to compare.
        if (!number) continue;  // beyond the range
        // The percent sign is worked into the exponent, so "12.5e3%" is expected to equal strtod
        // of "12.5e1", which is 125. Dividing the result of strtod by 100 instead would round a
        // second time and could miss the nearest double.
        double expected = std::strtod(
            (mantissa + "e" + std::to_string(exponent - (percentage ? 2 : 0))).c_str(), nullptr);
        if (expected == 0) expected = 0;  // never -0
        EXPECT_EQ(number->value, expected) << text;
        EXPECT_FALSE(std::signbit(number->value) && number->value == 0) << text;  // no -0
    }
}

TEST(ReadCellNumber, TheShortcutForPlainNumbersReadsAsTheFullReading) {
    // Every way of writing a number the shortcut takes, and its near misses, under each
    // kind of rules: the two results must be the same to the bit.
    std::vector<NumberSyntaxRules> rulesTable(6);
    // Entry 0 keeps the defaults: "." as decimal separator and no group separator named, which
    // leaves several allowed. Entries 1 and 2 share the decimal comma and differ in whether the
    // group separator is left open or fixed. Failure messages give the index into this table.
    rulesTable[1].decimal = ",";
    rulesTable[2].decimal = ",";
    rulesTable[2].thousands = ".";
    rulesTable[3].thousands = "";
    rulesTable[4].thousands = " ";
    rulesTable[5].decimal = "\xC2\xB7";  // a decimal separator of two bytes
    // Texts such as 1.00005 and 1.00015 lie halfway between two fixed-point values, so a shortcut
    // that rounds ties differently shows up in fixedPoint. The last text is split into two
    // literals because a hex escape takes in every hex digit after it, and "\xA0234" would be read
    // as one escape.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "-0.000",
                                      "00",
                                      "0.5",
                                      "00.5",
                                      "1,234",
                                      "1.234",
                                      "1 234",
                                      "1'234",
                                      "1,234.50",
                                      "1.234,50",
                                      "12,34,567",
                                      "1,23,45,678",
                                      "1,2345",
                                      "0,123",
                                      "1,234,56",
                                      "1,234.5.6",
                                      "1..2",
                                      "-1,234",
                                      "+-1",
                                      "12.",
                                      ".5",
                                      "1e5",
                                      "1.5E-3",
                                      "2026-10-01",
                                      "ACC-738903",
                                      "12%",
                                      "(12)",
                                      "12-",
                                      "$12",
                                      "12 EUR",
                                      "922337203685477",
                                      "922337203685.4775",
                                      "922337203685.47758",
                                      "-922337203685.4775",
                                      "-922337203685.47755",
                                      "999999999999999",
                                      "99999999999999.99",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "0.0000000000000001",
                                      "1.00005",
                                      "1.00015",
                                      "2.00025",
                                      "-2.00035",
                                      "1,234,567,890,123",
                                      "1 2",
                                      "1  234",
                                      "1\xC2\xA0"
                                      "234"};
    std::mt19937_64 random(11);
    // Repeated characters are drawn more often: 0 has four places, and the comma, point and blank
    // two each, which favours leading zeros and groups. The two bytes of the no-break space are
    // drawn separately, so broken UTF-8 is tried as well.
    const std::string alphabet = "0123456789000,,..  '-+e\xC2\xA0";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const std::size_t length = 1 + random() % 18;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    // The loop variable has to stay a reference, since the messages compute the index from its
    // address within the table.
    for (const NumberSyntaxRules& rules : rulesTable) {
        for (const std::string& text : texts) {
            const std::optional<CellNumber> quick = ReadCellNumber(text, rules);
            const std::optional<CellNumber> full = ReadCellNumberInFull(text, rules);
            ASSERT_EQ(quick.has_value(), full.has_value())
                << "'" << text << "' with rules " << (&rules - rulesTable.data());
            if (!quick) continue;
            // This compares every field, including the look, the digits and the exponent, not just
            // the value.
            EXPECT_TRUE(*quick == *full)
                << "'" << text << "' with rules " << (&rules - rulesTable.data());
            // The comparison above accepts 0 against -0, so the bits are compared too.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(quick->value),
                      std::bit_cast<std::uint64_t>(full->value))
                << text;
        }
    }
}

// The zeros are judged after currency and group separators are taken away: "$0,012" leaves 0012
// and stays text. A single zero before the decimal separator or exponent is fine, so "0.5" and
// "0e3" are numbers while "00.50" and "00e3" are not.
TEST(ParseCellNumber, CodesWithLeadingZerosStayText) {
    const NumberCase cases[] = {
        {"007", std::nullopt},
        {"00123", std::nullopt},
        {"0012345678", std::nullopt},
        {"-007", std::nullopt},
        {"00.50", std::nullopt},
        {"007%", std::nullopt},
        {"0,123", std::nullopt},
        {"$0,012", std::nullopt},
        {"00e3", std::nullopt},
        {"0", 0},
        {"0.5", 0.5},
        {".5", 0.5},
        {"0e3", 0},
        {"-0", 0},
        {"10", 10},
        {"0%", 0},
        {"100", 100},
        {"$0.99", 0.99},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ValueOf(c.text, kUsSettings), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseCellNumber, TheRangeTestStaysOnFourDecimals) {
    // Which texts are numbers does not depend on the digits beyond the fourth decimal.
    struct FixedCase {
        const char* text;
        FixedPoint fixedPoint;
    };
    // Ties go to the even neighbour: 0.00005 is 0.5 units and gives 0, 0.00015 is 1.5 units and
    // gives 2. A percentage is divided by 100 first, so 12.345% is 1234.5 units and gives 1234,
    // and 12.355% is 1235.5 units and gives 1236.
    const FixedCase cases[] = {
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000051", 1},
        {"-0.00015", -2},
        {"12.345%", 1234},
        {"12.355%", 1236},
        {"-922337203685477.5808", INT64_MIN},
    };
    for (const FixedCase& c : cases) {
        const std::optional<CellNumber> number = ParseCellNumber(c.text, kUsSettings);
        ASSERT_TRUE(number) << c.text;
        EXPECT_EQ(number->fixedPoint, c.fixedPoint) << c.text;
    }
}

TEST(ParseCellNumber, UsesTheRegionalSeparatorsFirst) {
    // Point and comma swap roles compared with kUsSettings. "$1,5" shows that a dollar sign is
    // still read when the regional currency is another one.
    const RegionalSettings german{"€", ".", ",", TextEncoding::SingleByte};
    const NumberCase cases[] = {
        {"1.234,5", 1234.5},    {"1.234,5 €", 1234.5},   {"12,5%", 0.125},
        {"$1,5", 1.5},          {"1.5", std::nullopt},    // "." groups three digits here
        {"0,000023", 0.000023}, {"0.123", std::nullopt},  // 0123 once "." is removed: a code
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ValueOf(c.text, german), c.value) << '"' << c.text << '"';
    }
}

TEST(CsvQuote, QuotesOnlyCommasAndDoubleQuotes) {
    // A cell with a comma or double quote is wrapped in quotes and its own quotes are doubled, so
    // the three characters "b" become seven. Tabs and semicolons do not cause quoting.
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
