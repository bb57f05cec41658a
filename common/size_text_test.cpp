/*
 * Checks both functions with tables of inputs and exact expected texts, many of them chosen around
 * the points where the unit or the layout changes.
 */
#include "common/size_text.h"

#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(SizeText, DecimalUnitsWithOneDecimal) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1234, "1.2 kB"},
        {999949, "999.9 kB"},
        {999960, "1.0 MB"},
        {1234567, "1.2 MB"},
        {200000000, "200.0 MB"},
        {1234567890, "1.2 GB"},
        {5000000000000, "5.0 TB"},
        {UINT64_MAX, "18446744.1 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// 4.4 and 4.5 pin rounding half up; 3599.4 and 3600 lie on either side of the change to hours,
// which are not folded into days: 90061 gives 25 hours.
TEST(DurationText, MinutesAndSecondsThenHours) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {4.4, "0:04"},     {4.5, "0:05"},       {59.6, "1:00"},
        {3599.4, "59:59"}, {3600, "1:00:00"}, {90061, "25:01:01"}, {-3, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace colvanta
