#pragma once

#include <string>

namespace colvanta {

// How the bytes of a source text are read.
enum class TextEncoding {
    Utf8,        // display columns by character width
    SingleByte,  // every byte a character
    Gbk,         // double-byte walk by lead bytes (GBK, GB2312, GB18030 locales)
};

// The user's regional settings as the conversion needs them. Read once from the
// C library locale; tests build their own so that no result depends on the machine.
struct RegionalSettings {
    std::string currencySymbol;  // empty when the locale has none
    std::string thousandsSeparator = ",";
    std::string decimalSeparator = ".";
    // How sources that are not valid UTF-8 are read.
    TextEncoding legacyEncoding = TextEncoding::SingleByte;

    // From the locale the program runs in (after setlocale(LC_ALL, "")).
    static RegionalSettings FromEnvironment();
};

// The legacy encoding for a locale character set name such as "GB18030" or "UTF-8".
TextEncoding LegacyEncodingForCodeset(const std::string& codeset);

}  // namespace colvanta
