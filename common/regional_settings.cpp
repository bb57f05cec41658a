#include "common/regional_settings.h"

#include "common/path_helpers.h"

#include <langinfo.h>
#include <clocale>

namespace colvanta {

TextEncoding LegacyEncodingForCodeset(const std::string& codeset) {
    const std::string name = LowerCaseAscii(codeset);
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936") {
        return TextEncoding::Gbk;
    }
    return TextEncoding::SingleByte;
}

RegionalSettings RegionalSettings::FromEnvironment() {
    RegionalSettings settings;
    if (const std::lconv* conv = std::localeconv()) {
        if (conv->currency_symbol) settings.currencySymbol = conv->currency_symbol;
        if (conv->thousands_sep && *conv->thousands_sep) {
            settings.thousandsSeparator = conv->thousands_sep;
        }
        if (conv->decimal_point && *conv->decimal_point) {
            settings.decimalSeparator = conv->decimal_point;
        }
    }
    if (const char* codeset = nl_langinfo(CODESET)) {
        settings.legacyEncoding = LegacyEncodingForCodeset(codeset);
    }
    return settings;
}

}  // namespace colvanta
