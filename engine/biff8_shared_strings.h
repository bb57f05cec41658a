#pragma once

#include "engine/biff8_records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The shared string table of a BIFF8 workbook: each distinct label once, as UTF-16 (a
// byte per character where they all fit), and cells refer to it by index.
class SharedStrings {
  public:
    // The longest label a cell holds, in UTF-16 code units.
    static constexpr std::size_t kMostUnits = 32767;

    // The index of `text`, added when it is new. `text` is at most kMostUnits long.
    std::uint32_t Add(std::u16string_view text);
    std::uint32_t unique() const { return static_cast<std::uint32_t>(starts_.size()); }

    // Writes SST with the CONTINUE records that go on with it, then EXTSST, which names
    // where in the stream some of the strings begin.
    void Write(RecordStream& records) const;

  private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = 0;  // the string's index + 1; 0 when free
    };
    std::string_view Stored(std::size_t index) const;
    void Grow();

    // The strings as stored (count, flags, characters), in blocks that never move; a
    // string never crosses from one block into the next.
    std::vector<std::string> blocks_;
    std::vector<std::uint32_t> starts_;  // where each string begins: block, then offset
    std::vector<Slot> slots_;            // a hash table of the strings
    std::string entry_;                  // the string being added, as stored
    std::uint32_t total_ = 0;            // how often Add was called
};

}  // namespace colvanta
