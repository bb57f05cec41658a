// One deflate stream from blocks compressed on several threads: what inflates back.
#include "engine/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace colvanta {
namespace {

// Inflates a raw deflate stream, without a zlib header, in pieces of up to 64 KiB. It also checks
// that the stream has a proper end and that no bytes follow it.
std::string Inflate(const std::string& stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    EXPECT_EQ(status, Z_STREAM_END) << "the stream must end with its last block";
    EXPECT_EQ(z.avail_in, 0u) << "nothing after the end";
    inflateEnd(&z);
    return out;
}

// Sheet-like text, which back references find, with stretches of noise that they do not.
std::string Text(std::size_t size) {
    // A fixed seed gives the same text on each run, so a failing case can be repeated.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) {
        const unsigned n = random();
        text += "<row r=\"" + std::to_string(n % 100000) + "\"><c r=\"A1\"><v>" +
                std::to_string(n) + "</v></c></row>";
        // About one row in 13 is followed by 200 random bytes.
        if (n % 13 == 0) {
            for (int k = 0; k < 200; ++k) text += static_cast<char>(random());
        }
    }
    // The loop overshoots by part of a row; the cut gives exactly the size asked for, and 0 gives
    // an empty text.
    text.resize(size);
    return text;
}

TEST(ParallelDeflate, BlocksJoinedInOrderInflateToWhatWasWritten) {
    struct Case {
        const char* name;
        std::size_t size;
        unsigned threads;
        std::size_t blockBytes;
        std::size_t piece;  // bytes per Write
    };
    // The sizes pick out the edges: 4096 bytes in blocks of 4096 leave an empty last block, 300000
    // bytes make 73 full blocks and a rest of 992, and blocks of 1000 build each dictionary from
    // many blocks before it.
    const Case cases[] = {
        {"nothing", 0, 2, 1 << 20, 1},
        {"less than a block", 1000, 2, 1 << 20, 100},
        {"exactly one block", 4096, 3, 4096, 4096},
        {"many blocks, dictionaries across them", 300000, 3, 4096, 777},
        {"blocks larger than a dictionary", 1000000, 2, 65536, 100000},
        {"blocks smaller than a dictionary", 200000, 2, 1000, 3000},
        {"one thread", 300000, 1, 8192, 5000},
        {"more threads than blocks", 9000, 8, 8192, 9000},
    };
    for (const DeflateLibrary library : {DeflateLibrary::Zlib, DeflateLibrary::Isal}) {
        // Without ISA-L the class would fall back to zlib and only repeat the cases already run.
        if (library == DeflateLibrary::Isal && !HasIsal()) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (library == DeflateLibrary::Isal ? " (ISA-L)" : " (zlib)"));
            const std::string text = Text(c.size);
            StringSink stream;
            ParallelDeflate deflate(stream, c.threads, library, c.blockBytes);
            for (std::size_t at = 0; at < text.size(); at += c.piece)
                deflate.Write(std::string_view(text).substr(at, c.piece));
            const ParallelDeflate::Result result = deflate.Finish();
            // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, which can
            // be a million bytes long.
            EXPECT_TRUE(Inflate(stream.bytes()) == text);
            EXPECT_EQ(result.bytesIn, text.size());
            EXPECT_EQ(result.bytesOut, stream.bytes().size());
            EXPECT_EQ(result.crc,
                      crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
            // Only the large cases must shrink to under half; an empty text, for one, still needs
            // a few bytes of stream.
            if (c.size > 100000) {
                EXPECT_LT(stream.bytes().size(), text.size() / 2);
            }
        }
    }
}

}  // namespace
}  // namespace colvanta
