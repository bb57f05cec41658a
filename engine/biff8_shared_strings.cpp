/*
 * Keeps distinct labels in megabyte blocks, finds repeats through an open-addressed hash table,
 * and writes the result as records. A label is first encoded by one of the append functions, which
 * also hash it; Add then compares those bytes and hands back an index that holds until the table
 * is emptied. The slots lead from a hash to an index, and starts_ leads from the index to the
 * bytes. Write walks the strings in index order, so the indexes given to cells match their places
 * in the written table.
 */
#include "engine/biff8_shared_strings.h"

#include "common/failure.h"
#include "common/translate.h"

#include <algorithm>
#include <functional>

namespace colvanta {
namespace {

constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::size_t kStringHeader = 3;  // character count, flags

// Blocks of a megabyte: the longest string, 32,767 characters of two bytes, fits one.
constexpr unsigned kBlockBits = 20;
constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockBits;

std::uint32_t HashOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(bytes));
}

}  // namespace

// The length comes from the entry's own header, so `start` must be where an entry begins. A count
// of 5 with flag 1 gives 3 + 10 = 13 bytes.
std::string_view SharedStrings::EntryAt(std::string_view entries, std::size_t start) {
    const char* at = entries.data() + start;
    const std::size_t characters = static_cast<unsigned char>(at[0]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(at[1])) << 8;
    return entries.substr(start, kStringHeader + characters * (at[2] == 0 ? 1 : 2));
}

std::string_view SharedStrings::Stored(std::size_t index) const {
    // The upper 12 bits are the block, the lower 20 the offset in it: 2097157 is offset 5 of block
    // 2.
    const std::uint32_t start = starts_[index];
    return EntryAt(blocks_[start >> kBlockBits], start & (kBlockBytes - 1));
}

// The size stays a power of two (1024, 2048 and so on), which lets `& mask` stand for a remainder.
// Strings are neither hashed again, as slots carry their hashes, nor compared, as they are all
// distinct.
void SharedStrings::Grow() {
    std::vector<Slot> slots(std::max<std::size_t>(slots_.size() * 2, 1024));
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.index == 0) continue;
        std::size_t at = slot.hash & mask;
        while (slots[at].index != 0) at = (at + 1) & mask;
        slots[at] = slot;
    }
    slots_ = std::move(slots);
}

// One byte per character is chosen whenever it fits, so equal texts give equal bytes and Add can
// compare them as they are. AppendAsciiEntry must give the same bytes for the same text.
std::uint32_t SharedStrings::AppendEntry(std::u16string_view text, std::string& out) {
    const bool oneByte = FitsOneByte(text);
    const std::size_t start = out.size();
    out.resize(start + kStringHeader + text.size() * (oneByte ? 1 : 2));
    char* at = out.data() + start;
    at[0] = static_cast<char>(text.size() & 0xFF);
    at[1] = static_cast<char>(text.size() >> 8);
    at[2] = oneByte ? 0 : 1;
    at += kStringHeader;
    for (const char16_t unit : text) {
        *at++ = static_cast<char>(unit & 0xFF);
        if (!oneByte) *at++ = static_cast<char>(unit >> 8);
    }
    return HashOf(std::string_view(out).substr(start));
}

std::uint32_t SharedStrings::AppendAsciiEntry(std::string_view ascii, std::string& out) {
    const std::size_t start = out.size();
    const char header[kStringHeader] = {static_cast<char>(ascii.size() & 0xFF),
                                        static_cast<char>(ascii.size() >> 8), 0};
    out.append(header, kStringHeader);
    out.append(ascii);
    return HashOf(std::string_view(out).substr(start));
}

std::uint32_t SharedStrings::Add(Entry entry) {
    ++total_;
    // At most seven tenths full, so that a search ends soon.
    if ((starts_.size() + 1) * 10 > slots_.size() * 7) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = entry.hash & mask;
    // Linear probing: a free slot ends the search and is where the new string goes. The hash is
    // compared first, which spares reading the block when it differs.
    for (; slots_[at].index != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == entry.hash && Stored(slots_[at].index - 1) == entry.bytes)
            return slots_[at].index - 1;
    }
    if (used_ == 0 || blocks_[used_ - 1].size() + entry.bytes.size() > kBlockBytes) {
        // Four thousand blocks of a megabyte: more text than a worksheet's cells hold.
        if (used_ == (std::size_t{1} << (32 - kBlockBits))) {
            throw ReportRefused(
                Translate("This report holds too much text for an .xls workbook. "
                          "Convert it to .xlsx, .csv or .txt"));
        }
        if (used_ == blocks_.size()) {
            blocks_.emplace_back();
            // The full capacity is taken at once, so appending never reallocates and views from
            // Stored keep pointing at their bytes.
            blocks_.back().reserve(kBlockBytes);
        }
        ++used_;
    }
    std::string& block = blocks_[used_ - 1];
    const auto index = static_cast<std::uint32_t>(starts_.size());
    // An entry has at least three bytes and fits in the block, so the offset stays below 2^20 and
    // cannot run into the block bits.
    starts_.push_back(static_cast<std::uint32_t>((used_ - 1) << kBlockBits | block.size()));
    hashes_.push_back(entry.hash);
    block += entry.bytes;
    slots_[at] = {entry.hash, index + 1};
    return index;
}

void SharedStrings::AddTable(const SharedStrings& part, std::vector<std::uint32_t>& indexes) {
    indexes.resize(part.unique());
    for (std::uint32_t k = 0; k < part.unique(); ++k)
        indexes[k] = Add({part.Stored(k), part.hashes_[k]});
    // Add counted each distinct string once; the repeats are added here. A part with 10 cells and
    // 4 strings adds 4, then 6.
    total_ += part.total_ - part.unique();
}

void SharedStrings::Clear() {
    for (std::size_t k = 0; k < used_; ++k) blocks_[k].clear();
    used_ = 0;
    starts_.clear();
    hashes_.clear();
    // A table grown for a part of many labels is not swept for every part after it.
    if (slots_.size() > (std::size_t{1} << 16)) {
        slots_ = {};
    } else {
        std::fill(slots_.begin(), slots_.end(), Slot{});
    }
    total_ = 0;
}

void SharedStrings::Release() {
    *this = SharedStrings();
}

void SharedStrings::Write(RecordStream& records) const {
    // EXTSST names the first string of each bucket, and holds at most 128 of them.
    const std::size_t perBucket = std::max<std::size_t>(8, (starts_.size() + 127) / 128);
    std::string extSst;
    AppendWord(extSst, static_cast<std::uint16_t>(perBucket));

    std::uint16_t number = kSst;
    std::string body;
    body.reserve(kBiff8MostBodyBytes);
    AppendDword(body, total_);
    AppendDword(body, unique());
    const auto flush = [&] {
        records.Write(number, body);
        number = kContinue;
        body.clear();
    };
    for (std::size_t index = 0; index < starts_.size(); ++index) {
        const std::string_view stored = Stored(index);
        const bool oneByte = stored[2] == 0;
        const std::size_t unit = oneByte ? 1 : 2;
        std::string_view characters = stored.substr(kStringHeader);
        // A string's count and flags never part, nor from its first character.
        if (body.size() + kStringHeader + std::min(characters.size(), unit) > kBiff8MostBodyBytes)
            flush();
        if (index % perBucket == 0) {
            // The open record is not written yet, so position() is where it will begin; 4 is its
            // header. The first string lies 12 bytes in, after the header and the two counts.
            const std::size_t inRecord = 4 + body.size();
            AppendDword(extSst, static_cast<std::uint32_t>(records.position() + inRecord));
            AppendWord(extSst, static_cast<std::uint16_t>(inRecord));
            AppendWord(extSst, 0);
        }
        body.append(stored.substr(0, kStringHeader));
        while (!characters.empty()) {
            std::size_t take = std::min(kBiff8MostBodyBytes - body.size(), characters.size());
            // A two-byte character is never halved: a CONTINUE record has 8223 bytes left after
            // its flags, and 8222 of them are used.
            take -= take % unit;
            if (!oneByte && take < characters.size() && take >= 2) {
                // A pair of surrogates stays in one record: readers decode each piece alone.
                const auto high = static_cast<std::uint16_t>(
                    static_cast<unsigned char>(characters[take - 2]) |
                    static_cast<unsigned char>(characters[take - 1]) << 8);
                if (high >= 0xD800 && high <= 0xDBFF) take -= 2;
            }
            body.append(characters.substr(0, take));
            characters.remove_prefix(take);
            if (characters.empty()) break;
            // The characters go on in the next record, which begins with their flags.
            flush();
            body.push_back(oneByte ? 0 : 1);
        }
    }
    flush();
    records.Write(kExtSst, extSst);
}

}  // namespace colvanta
