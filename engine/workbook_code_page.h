#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace colvanta {

// Converts UTF-8 text into a Windows code page, refusing any character the code page
// does not hold (nothing is replaced by "?").
class CodePageConverter {
  public:
    explicit CodePageConverter(std::uint16_t codePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // Appends the converted text to `out`; false when a character does not fit.
    bool Convert(std::string_view utf8, std::string& out);

  private:
    void* handle_;
};

// The code pages a workbook of UTF-8 text may use, in the order they are tried:
// Western and Central European, Cyrillic, Greek, Turkish, Baltic, then Japanese,
// Simplified Chinese, Korean and Traditional Chinese.
inline constexpr std::uint16_t kUtf8WorkbookCodePages[] = {1252, 1250, 1251, 1253, 1254,
                                                           1257, 932,  936,  949,  950};

}  // namespace colvanta
