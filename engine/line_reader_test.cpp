/*
 * Checks how bytes are cut into lines, which files are refused, and how a file is divided into
 * parts. The line cases run over sources in memory with tiny chunks, so that breaks fall across
 * refills, and with lines right at the length limit. The file cases write to a temporary folder,
 * because they need real paths, a directory and a FIFO. Expected ranges are byte offsets, with the
 * end one past the last byte.
 */
#include "engine/line_reader.h"

#include "common/failure.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace colvanta {
namespace {

// Copies each line into a string, because the view Next gives is valid only until the next call.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t chunkSize) {
    MemorySource source(bytes);
    LineReader reader(source, chunkSize);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

TEST(LineReader, SplitsAtEveryLineBreakInAnyChunkSize) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Cases with a NUL give the length explicitly, since a string made from a bare literal would
    // stop at the first NUL. In the case of 5 bytes the NUL after CR LF is text, so it makes a
    // second line of one space.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},  // a final line break adds no line
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {std::string("a\0b\nc", 5), {"a b", "c"}},  // a NUL reads as a space
        {std::string("a\n\0b", 4), {"a", " b"}},
        {std::string("\0abc", 4), {" abc"}},
        {std::string("\0\0\r\n\0", 5), {"  ", " "}},
        {"line one  x\r\nline two  y\r\n\r\nlast", {"line one  x", "line two  y", "", "last"}},
    };
    // The constructor raises a chunk of 1 to 2. The smallest chunks part CR from LF and make lines
    // outgrow the buffer, while the largest reads each case in one go.
    for (const std::size_t chunk : {1, 2, 3, 5, 64, 1 << 20}) {
        for (const Case& c : cases) {
            EXPECT_EQ(ReadLines(c.bytes, chunk), c.lines) << "chunk " << chunk;
        }
    }
}

TEST(LineReader, RewindReadsTheSameLinesAgain) {
    MemorySource source("one\r\ntwo\rthree");
    // With 4 bytes to a chunk the first read ends in "one\r", so its LF comes with the next read.
    // The rewind then happens with "three" still unread, and the second pass must not start from
    // there.
    LineReader reader(source, 4);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    ASSERT_TRUE(reader.Next(line));
    reader.Rewind();
    std::vector<std::string> lines;
    while (reader.Next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LineReader, ALineLongerThanAReportsIsRefusedAsSoonAsItIsSeen) {
    // Only the first bytes of the source are read: the line is refused once it is
    // longer than any report's, whatever follows.
    class EndlessNuls : public ByteSource {
      public:
        std::size_t Read(char* buffer, std::size_t size) override {
            std::memset(buffer, 0, size);
            // Counts what the reader asked for, so that the test can tell an early refusal from a
            // late one.
            read += size;
            return size;
        }
        void Rewind() override {}
        std::size_t read = 0;
    };
    EndlessNuls source;
    LineReader reader(source);
    std::string_view line;
    EXPECT_THROW(reader.Next(line), NotATextReport);
    // The limit plus 2 MiB: reading may overshoot by about a chunk, but not go on through a source
    // that never ends.
    EXPECT_LE(source.read, kMaxLineBytes + (std::size_t{2} << 20));

    // With "x" the line is one byte too long yet still fits in the buffer, which has room for two
    // more bytes, so the size check in Next refuses it. With CR LF the same room holds the break
    // and the line passes.
    for (const std::string& tail : {std::string("x"), std::string("\r\n")}) {
        const std::string longest(kMaxLineBytes, 'x');
        const std::string text = longest + tail;
        MemorySource bytes(text);
        LineReader longLines(bytes);
        if (tail == "x") {
            EXPECT_THROW(longLines.Next(line), NotATextReport);
        } else {
            ASSERT_TRUE(longLines.Next(line));
            EXPECT_EQ(line.size(), kMaxLineBytes);
        }
    }
}

TEST(SourceFile, RefusesWhatIsNotARegularFile) {
    testing::TempFolder folder;
    const std::string fifo = folder / "pipe.prn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A directory, a FIFO and a path that does not exist must all fail with the same message.
    for (const std::string& path : {folder.path(), fifo, folder / "missing.prn"}) {
        try {
            SourceFile source(path);  // must not wait for a writer of the FIFO
            FAIL() << path;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "Cannot open file " + path);
        }
    }
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

TEST(SplitAtLineStarts, EveryPartBeginsAtALineStart) {
    testing::TempFolder folder;
    struct Case {
        std::string bytes;
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    };
    const Case cases[] = {
        {"ab\r\ncd\ref\ngh", {{0, 4}, {4, 7}, {7, 10}, {10, 12}}},
        {"ab\r\n\r\n", {{0, 4}, {4, 6}}},  // never between CR and LF
        {"\r\r\r", {{0, 1}, {1, 2}, {2, 3}}},
        {"no breaks at all", {{0, 16}}},
        // A long line where the file would be cut: one thread reads the whole file.
        {"ab\n" + std::string(2 * kLongLineBytes, 'x') + "\ncd\n", {{0, 2 * kLongLineBytes + 7}}},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "split.prn";
        testing::WriteFileBytes(path, c.bytes);
        const SourceFile file(path);
        // One part per byte, up to 64, asks for more cuts than the short texts have lines, so the
        // ranges show each place where a cut is allowed. The first text has 12 bytes and 4 lines:
        // 12 parts asked for, 4 ranges returned.
        const auto parts = static_cast<unsigned>(std::min<std::size_t>(c.bytes.size(), 64));
        EXPECT_EQ(SplitAtLineStarts(file, parts), c.ranges) << c.bytes.substr(0, 20);
        EXPECT_EQ(SplitAtLineStarts(file, 1), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                                  {0, static_cast<std::int64_t>(c.bytes.size())}}));
    }
}

}  // namespace
}  // namespace colvanta
