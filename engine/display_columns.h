#pragma once

#include "common/regional_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// A source line as the column scanner sees it: one byte per display column. In
// single-byte and GBK text that is the line itself (a GBK character is two bytes and two
// columns). In UTF-8 text each character takes its display width, so "Müller" and "東京"
// line up as they do on screen; only the space character reads as a space.
class DisplayColumns {
  public:
    // Returns the column text of `line`, valid until the next call.
    std::string_view Map(std::string_view line, TextEncoding encoding);
    // The same for a line known to be ASCII: its bytes are its columns.
    std::string_view MapAscii(std::string_view line) {
        identity_ = true;
        return line;
    }
    // The bytes of the mapped line that the 1-based columns `first`..`last` cover.
    std::string_view Bytes(std::string_view line, std::int64_t first, std::int64_t last) const;

  private:
    bool identity_ = true;
    std::string columns_;
    // Byte range of the character at each column; zero-width characters join the one
    // before them.
    std::vector<std::size_t> begin_;
    std::vector<std::size_t> end_;
};

}  // namespace colvanta
