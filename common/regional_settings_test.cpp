#include "common/regional_settings.h"

#include <clocale>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(RegionalSettings, ChineseCodesetsReadSourcesByTheDoubleByteWalk) {
    const std::pair<const char*, TextEncoding> cases[] = {
        {"GBK", TextEncoding::Gbk},
        {"gb2312", TextEncoding::Gbk},
        {"GB18030", TextEncoding::Gbk},
        {"UTF-8", TextEncoding::SingleByte},
        {"ISO-8859-1", TextEncoding::SingleByte},
        {"ANSI_X3.4-1968", TextEncoding::SingleByte},
    };
    for (const auto& [codeset, encoding] : cases) {
        EXPECT_EQ(LegacyEncodingForCodeset(codeset), encoding) << codeset;
    }
}

TEST(RegionalSettings, CLocaleFallsBackToCommaAndPoint) {
    std::setlocale(LC_ALL, "C");
    const RegionalSettings settings = RegionalSettings::FromEnvironment();
    EXPECT_EQ(settings.currencySymbol, "");
    EXPECT_EQ(settings.thousandsSeparator, ",");
    EXPECT_EQ(settings.decimalSeparator, ".");
    EXPECT_EQ(settings.legacyEncoding, TextEncoding::SingleByte);
}

}  // namespace
}  // namespace colvanta
