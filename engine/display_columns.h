#pragma once

#include "common/regional_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace colvanta {

// A source line as the column scanner sees it: one byte per display column. In
// single-byte and GBK text that is the line itself (a GBK character is two bytes and two
// columns). In UTF-8 text each character takes its display width, so "Müller" and "東京"
// line up as they do on screen; only the space character reads as a space. Columns
// show ASCII as itself, box-drawing lines as "|", "-" or "+", and any other character
// as "x" (each column of a wide one).
class DisplayColumns {
  public:
    // Returns the column text of `line`, valid until the next call.
    std::string_view Map(std::string_view line, TextEncoding encoding);
    // The same for a line known to be ASCII: its bytes are its columns.
    std::string_view MapAscii(std::string_view line) {
        identity_ = true;
        return line;
    }
    // The bytes of the mapped line that the 1-based columns `first`..`last` cover. Calls
    // for one line are cheapest in rising order, as fields come: the line is walked once.
    std::string_view Bytes(std::string_view line, std::int64_t first, std::int64_t last);
    // The bytes of the characters that start in columns `first`..`last`: a character that
    // a cut between two columns would split belongs to the column where it starts.
    std::string_view BytesStartingIn(std::string_view line, std::int64_t first, std::int64_t last,
                                     TextEncoding encoding);

  private:
    // The character that covers 0-based column `column`: moves the walk there.
    void SeekColumn(std::string_view line, std::size_t column);

    bool identity_ = true;
    std::string columns_;
    // The walk over the mapped line: the character at `charBegin_` covers the columns
    // from `charColumn_` to `charColumn_ + charWidth_ - 1` and its bytes, with the
    // zero-width characters that join it, end at `charEnd_` (0 before the walk starts).
    std::size_t charColumn_ = 0;
    std::size_t charWidth_ = 0;
    std::size_t charBegin_ = 0;
    std::size_t charEnd_ = 0;
};

}  // namespace colvanta
