/*
 * Checks both parsers on accepted texts, malformed texts and values at the limits of the result
 * type.
 */
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace colvanta {
namespace {

TEST(ParseWholeNumber, TakesOnlyASignAndDigitsThatFit) {
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},  // beyond int
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber<int>(c.text), c.expected) << c.text;
}

TEST(ParseDigits, TakesDigitsOnly) {
    EXPECT_EQ(ParseDigits<long>("120"), 120);
    EXPECT_EQ(ParseDigits<long>("007"), 7);
    // ParseWholeNumber would take "+1" and "-1"; ParseDigits refuses them by their first
    // character. The long run of nines passes that check and fails because it exceeds a 64-bit
    // long.
    for (const char* text : {"", "+1", "-1", " 1", "1 ", "1,2", "99999999999999999999"})
        EXPECT_EQ(ParseDigits<long>(text), std::nullopt) << text;
    EXPECT_EQ(ParseDigits<std::uint64_t>("18446744073709551615"), UINT64_MAX);
}

TEST(ParseWholeNumber, OtherBasesAndUnsignedTypes) {
    EXPECT_EQ(ParseWholeNumber<long>("ff", 16), 255);
    // The base comes from the argument, so the text is read as octal: 8^5 + 2 = 32770, the same as
    // the literal.
    EXPECT_EQ(ParseWholeNumber<long>("0100002", 8), 0100002);
    EXPECT_EQ(ParseWholeNumber<std::size_t>("-1"), std::nullopt);
    EXPECT_EQ(ParseWholeNumber<std::uint16_t>("65536"), std::nullopt);
    // 2^53 + 1, which a double cannot hold, comes through exactly.
    EXPECT_EQ(ParseWholeNumber<std::int64_t>("9007199254740993"), 9007199254740993);
}

}  // namespace
}  // namespace colvanta
