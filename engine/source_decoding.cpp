/*
 * Turns a report's bytes into UTF-8 text through sources stacked on one another. DecodedReport
 * picks the path: a named encoding goes through iconv, else a mark and a full validity pass select
 * UTF-16, else the bytes are read unchanged. Both converters keep a window of unread input and one
 * of finished output, and Read empties the output before it decodes more, so a character may be
 * split between calls. They advance the source beneath them, so reading that source directly in
 * between would lose text.
 */
#include "engine/source_decoding.h"

#include "common/failure.h"
#include "common/translate.h"

#include "engine/line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace colvanta {
namespace {

constexpr std::size_t kSniffBytes = 64 << 10;

unsigned UnitAt(const unsigned char* bytes, Utf16Order order) {
    return order == Utf16Order::LittleEndian ? bytes[0] | (bytes[1] << 8)
                                             : (bytes[0] << 8) | bytes[1];
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the rest of the source is whole, valid UTF-16 code units in `order`.
bool IsValidUtf16(ByteSource& source, Utf16Order order) {
    std::array<unsigned char, 1 << 16> block;
    bool oddByte = false;
    unsigned char carried = 0;
    bool expectLow = false;
    for (;;) {
        // A byte left over from the last block belongs in front of this one, so reading starts at
        // index 1 then. Asking for one byte less than the block holds keeps that within bounds.
        std::size_t n = source.Read(reinterpret_cast<char*>(block.data()) + (oddByte ? 1 : 0),
                                    block.size() - 1);
        if (n == 0) break;
        if (oddByte) {
            block[0] = carried;
            ++n;
        }
        const std::size_t whole = n / 2 * 2;
        for (std::size_t i = 0; i < whole; i += 2) {
            const unsigned unit = UnitAt(&block[i], order);
            // One comparison refuses both faults: a high surrogate without its low one, and a low
            // one that follows no high one.
            if (expectLow != IsLowSurrogate(unit)) return false;
            expectLow = IsHighSurrogate(unit);
        }
        oddByte = whole != n;
        if (oddByte) carried = block[n - 1];
    }
    // A leftover byte or a high surrogate still waiting at the end makes the text invalid.
    return !oddByte && !expectLow;
}

}  // namespace

std::optional<Utf16Order> DetectUtf16(ByteSource& source) {
    source.Rewind();
    unsigned char mark[2] = {};
    std::size_t got = 0;
    // A read may give fewer bytes than asked for, so a single byte does not yet mean the end.
    while (got < 2) {
        const std::size_t n = source.Read(reinterpret_cast<char*>(mark) + got, 2 - got);
        if (n == 0) break;
        got += n;
    }
    std::optional<Utf16Order> order;
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) order = Utf16Order::LittleEndian;
    if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) order = Utf16Order::BigEndian;
    // The check goes on behind the mark, from where the reads above stopped.
    if (order && !IsValidUtf16(source, *order)) order.reset();
    source.Rewind();
    return order;
}

void Utf16ToUtf8Source::Rewind() {
    utf16_.Rewind();
    inputBegin_ = inputEnd_ = pendingBegin_ = pendingEnd_ = 0;
}

bool Utf16ToUtf8Source::ReadUnit(unsigned& unit) {
    if (inputEnd_ - inputBegin_ < 2) {
        // Keep a stray first byte; the source is whole units, so the second follows.
        std::size_t kept = inputEnd_ - inputBegin_;
        // At most one byte is left here, half a unit. It moves to the front so that the next read
        // completes it.
        if (kept == 1) input_[0] = input_[inputBegin_];
        inputBegin_ = 0;
        inputEnd_ = kept;
        while (inputEnd_ < 2) {
            const std::size_t n = utf16_.Read(reinterpret_cast<char*>(input_.data()) + inputEnd_,
                                              input_.size() - inputEnd_);
            if (n == 0) return false;
            inputEnd_ += n;
        }
    }
    unit = UnitAt(&input_[inputBegin_], order_);
    inputBegin_ += 2;
    return true;
}

bool Utf16ToUtf8Source::DecodeNext() {
    unsigned unit = 0;
    if (!ReadUnit(unit)) return false;
    std::uint32_t codePoint = unit;
    if (IsHighSurrogate(unit)) {
        unsigned low = 0;
        if (!ReadUnit(low)) return false;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The subtraction
        // relies on a valid low surrogate, which DetectUtf16 has established.
        codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    pendingBegin_ = 0;
    if (codePoint < 0x80) {
        pending_[0] = static_cast<unsigned char>(codePoint);
        pendingEnd_ = 1;
    } else if (codePoint < 0x800) {
        pending_[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        pending_[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        pendingEnd_ = 2;
    } else if (codePoint < 0x10000) {
        // The byte-order mark takes this branch as an ordinary character: U+FEFF becomes EF BB BF.
        pending_[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        pending_[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        pending_[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        pendingEnd_ = 3;
    } else {
        pending_[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
        pending_[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
        pending_[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        pending_[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        pendingEnd_ = 4;
    }
    return true;
}

std::size_t Utf16ToUtf8Source::Read(char* buffer, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        // Bytes of a character that did not fit the caller's buffer are still pending, and go out
        // first at the next call.
        if (pendingBegin_ == pendingEnd_ && !DecodeNext()) break;
        while (pendingBegin_ < pendingEnd_ && written < size) {
            buffer[written++] = static_cast<char>(pending_[pendingBegin_++]);
        }
    }
    return written;
}

namespace {

// What iconv_open gives when it does not know the encoding.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

DecodedReport::DecodedReport(ByteSource& bytes, const std::string& encoding)
    : bytes_(bytes), text_(&bytes) {
    // A named encoding wins even over a byte-order mark, and no detection pass is made. The chosen
    // converter lives in this object, so text() is valid only as long as the object is.
    if (!encoding.empty()) {
        text_ = &named_.emplace(bytes, encoding);
    } else if (const std::optional<Utf16Order> order = DetectUtf16(bytes)) {
        text_ = &utf16_.emplace(bytes, *order);
    }
}

bool IsKnownEncoding(const std::string& encoding) {
    const iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == kNoConverter) return false;
    iconv_close(converter);
    return true;
}

EncodedToUtf8Source::EncodedToUtf8Source(ByteSource& encoded, const std::string& encoding)
    : encoded_(encoded), converter_(iconv_open("UTF-8", encoding.c_str())) {
    // Throwing from the constructor means the destructor does not run, so iconv_close never gets
    // the invalid handle.
    if (converter_ == kNoConverter)
        throw Failure(FormatTranslated("The encoding %s is not known on this system", encoding));
}

EncodedToUtf8Source::~EncodedToUtf8Source() {
    iconv_close(converter_);
}

void EncodedToUtf8Source::Rewind() {
    encoded_.Rewind();
    // With null buffers iconv returns to its initial state; otherwise a shift state left by the
    // first pass would garble the second in a stateful encoding.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    inputBegin_ = inputEnd_ = 0;
    outputBegin_ = outputEnd_ = 0;
    ended_ = false;
}

std::size_t EncodedToUtf8Source::Read(char* buffer, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        if (outputBegin_ == outputEnd_ && !Convert()) break;
        const std::size_t n = std::min(size - written, outputEnd_ - outputBegin_);
        std::memcpy(buffer + written, output_.data() + outputBegin_, n);
        outputBegin_ += n;
        written += n;
    }
    return written;
}

bool EncodedToUtf8Source::Convert() {
    outputBegin_ = outputEnd_ = 0;
    // One round may yield nothing, as when the input holds only part of a character, so it repeats
    // until there is output or the input is used up.
    while (outputEnd_ == 0) {
        // An unfinished sequence stays at the front, and more is read behind it.
        if (!ended_ && inputEnd_ - inputBegin_ < kLongestSequence) {
            // The two ranges may overlap, which memcpy does not allow.
            std::memmove(input_.data(), input_.data() + inputBegin_, inputEnd_ - inputBegin_);
            inputEnd_ -= inputBegin_;
            inputBegin_ = 0;
            const std::size_t got =
                encoded_.Read(input_.data() + inputEnd_, input_.size() - inputEnd_);
            // Fewer than 8 bytes are held here, so there was room to read, and zero bytes can only
            // mean the end.
            if (got == 0) ended_ = true;
            inputEnd_ += got;
        }
        if (inputBegin_ == inputEnd_) return false;
        char* in = input_.data() + inputBegin_;
        std::size_t inLeft = inputEnd_ - inputBegin_;
        char* out = output_.data();
        std::size_t outLeft = output_.size();
        const std::size_t done = iconv(converter_, &in, &inLeft, &out, &outLeft);
        // Taken at once, before another call can change errno; it counts only when iconv returned
        // -1.
        const int error = errno;
        inputBegin_ = inputEnd_ - inLeft;
        outputEnd_ = output_.size() - outLeft;
        if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // A sequence the encoding lacks, or one cut off by the end: its first byte
        // becomes U+FFFD and the rest is read on.
        if (error == EILSEQ || ended_ || inputEnd_ - inputBegin_ >= kLongestSequence) {
            // Too little room implies that output was already made, so the loop ends and the bad
            // byte stays first in the input.
            if (outLeft < 3) continue;  // said at the next call, with room
            std::memcpy(output_.data() + outputEnd_, "\xEF\xBF\xBD", 3);
            outputEnd_ += 3;
            // Only one byte is passed over, so a cut-off E6 9D at the end of UTF-8 text becomes
            // two U+FFFD.
            ++inputBegin_;
        }
    }
    return true;
}

void CheckIsTextReport(ByteSource& source) {
    source.Rewind();
    std::array<unsigned char, kSniffBytes> block;
    std::size_t got = 0;
    while (got < block.size()) {
        const std::size_t n =
            source.Read(reinterpret_cast<char*>(block.data()) + got, block.size() - got);
        if (n == 0) break;
        got += n;
    }
    std::size_t controls = 0;
    for (std::size_t i = 0; i < got; ++i) {
        const unsigned char c = block[i];
        const bool reportControl =
            c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1B || c == 0;
        // Bytes from 0x80 up do not count, since they are letters in single-byte, multibyte and
        // UTF-8 text.
        if ((c < 0x20 && !reportControl) || c == 0x7F) ++controls;
    }
    // Rewound before the verdict, so the source is at its start even when this throws.
    source.Rewind();
    // Whole numbers keep the limit exact: 100 control bytes in 10000 pass, 101 do not. An empty
    // source passes, as 0 is not more than 0.
    if (controls * 100 > got) throw NotATextReport();
}

}  // namespace colvanta
