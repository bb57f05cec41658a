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

    // A label as the table stores it (character count, flags, characters), made where
    // the cells are typed, so that the one thread that adds labels only looks them up.
    struct Entry {
        std::string_view bytes;
        std::uint32_t hash;
    };
    // Appends `text`, at most kMostUnits long, to `out` as the table stores it, and
    // returns the hash of what it appended.
    static std::uint32_t AppendEntry(std::u16string_view text, std::string& out);
    // The same for ASCII text, whose bytes are its characters.
    static std::uint32_t AppendAsciiEntry(std::string_view ascii, std::string& out);
    // The entry that begins at `start` of `entries`.
    static std::string_view EntryAt(std::string_view entries, std::size_t start);

    // The index of `entry`, added when it is new.
    std::uint32_t Add(Entry entry);
    // Adds the labels of another table (a part's) as if each of its cells were added in
    // turn; `indexes` gets the index here of each of its strings.
    void AddTable(const SharedStrings& part, std::vector<std::uint32_t>& indexes);
    std::uint32_t unique() const { return static_cast<std::uint32_t>(starts_.size()); }
    // Forgets every string, keeping its memory for the next part (`Release`: without).
    void Clear();
    void Release();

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
    std::size_t used_ = 0;  // blocks in use; those after them are kept for later strings
    std::vector<std::uint32_t> starts_;  // where each string begins: block, then offset
    std::vector<std::uint32_t> hashes_;  // and its hash
    std::vector<Slot> slots_;            // a hash table of the strings
    std::uint32_t total_ = 0;            // how often Add was called
};

}  // namespace colvanta
