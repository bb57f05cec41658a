// What a watch's memory says is due, from what it knows of a file and how the file came.
#include "watch/conversion_memory.h"

#include "testing/temp_folder.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <gmock/gmock.h>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

// Goes through the combinations of what is remembered, whether the file changed and how it came.
// The pair to watch is "found, changed": due when the file arrived, not due when it was only
// written to.
TEST(ConversionMemory, WhatIsDueFollowsWhatWasSeenAndHowTheFileCame) {
    enum class Known { Never, Found, Converted };
    struct Case {
        const char* name;
        Known known;
        bool changed;  // size or time differ from what was remembered
        bool arrived;  // added or renamed into the folder, not written to
        bool due;
    };
    const Case cases[] = {
        {"never seen, written to", Known::Never, false, false, true},
        {"never seen, arrived", Known::Never, false, true, true},
        {"found, unchanged, written to", Known::Found, false, false, false},
        {"found, changed, written to", Known::Found, true, false, false},
        {"found, changed, arrived", Known::Found, true, true, true},
        {"found, unchanged, arrived", Known::Found, false, true, false},
        {"converted, unchanged, reported again", Known::Converted, false, true, false},
        {"converted, unchanged, written to", Known::Converted, false, false, false},
        {"converted, changed, written to", Known::Converted, true, false, true},
        {"converted, changed, arrived", Known::Converted, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database in memory for each case, so no row is left over from the one before.
        ConversionMemory memory("");
        const FileState before{"/in/a.prn", 10, 1000};
        if (c.known == Known::Found) memory.RememberAsFound("w", {before});
        if (c.known == Known::Converted) {
            // An empty first run makes the watch known without recording the file, as for a file
            // that came later.
            memory.RememberAsFound("w", {});
            memory.RememberConverted("w", before);
        }
        FileState now = before;
        // One nanosecond is enough, as the times are compared for equality; the size stays at 10.
        if (c.changed) now.modifiedNs += 1;
        EXPECT_EQ(memory.IsDue("w", now, c.arrived), c.due);
    }
}

TEST(ConversionMemory, IsKeptInItsFileAcrossRunsAndForgetsWhatWentAway) {
    testing::TempFolder root;
    const std::string path = root / "watched-files.db";
    const FileState a{root / "a.prn", 10, 1000};
    const FileState b{root / "b.prn", 20, 2000};
    {
        // The inner block ends the first run: its destructor closes the file before the second
        // memory opens it.
        ConversionMemory memory(path);
        EXPECT_FALSE(memory.Knows("w"));
        memory.RememberAsFound("w", {a});
        memory.RememberConverted("w", b);
    }
    ConversionMemory memory(path);
    // No problem means that the file itself was reopened, not a replacement in memory, so the
    // answers below come from disk.
    EXPECT_TRUE(memory.problem().empty());
    EXPECT_TRUE(memory.Knows("w"));
    EXPECT_FALSE(memory.Knows("other"));
    EXPECT_FALSE(memory.IsDue("w", a, false));
    // Arriving anew does not make a converted file due while its size and time are the same.
    EXPECT_FALSE(memory.IsDue("w", b, true));
    // Only b is listed as present, so the row of a goes and a counts as never seen, while b keeps
    // its row until Forget below.
    memory.ForgetAllBut("w", {b.path});
    EXPECT_TRUE(memory.IsDue("w", a, false));  // gone and back: never seen
    memory.Forget("w", b.path);
    EXPECT_TRUE(memory.IsDue("w", b, false));
}

TEST(ConversionMemory, AFileThatCannotBeWrittenIsToldOnceAndWhatItKnewIsKept) {
    testing::TempFolder root;
    const std::string path = root / "watched-files.db";
    const FileState a{root / "a.prn", 10, 1000};
    const FileState b{root / "b.prn", 20, 2000};
    std::vector<std::string> told;
    // Each message is collected, so the test can check both the wording and that there is just
    // one.
    ConversionMemory memory(path, [&](const std::string& message) { told.push_back(message); });
    memory.RememberAsFound("w", {});
    memory.RememberConverted("w", a);
    // Another program holds the file's write lock for longer than a write waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // In WAL mode this keeps other writers out but lets readers in, which is why the content can
    // still be copied from the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Waits out the busy timeout of 2000 ms, fails, moves to memory and is run again there, so
    // this line makes the test slow.
    memory.RememberConverted("w", b);
    // Already in memory, this write does not touch the locked file and gives no second message.
    // The path has no row, which is no error.
    memory.Forget("w", "/elsewhere.prn");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(told.size(), 1u);
    ASSERT_FALSE(told.empty());
    EXPECT_THAT(told[0], ::testing::HasSubstr("cannot write the memory"));
    EXPECT_TRUE(memory.Knows("w"));
    // The row of a was written to the file before the lock, so this holds only if the copy into
    // memory worked.
    EXPECT_FALSE(memory.IsDue("w", a, true));  // known from the file
    EXPECT_FALSE(memory.IsDue("w", b, true));  // kept in memory for the run
    // Moving into memory closes the file but does not delete it.
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Each case prepares the path before the memory opens it. The 4096 bytes of x have no SQLite
// header and count as damage; a folder cannot be opened as a database, which is another kind of
// fault, so it must survive.
TEST(ConversionMemory, OnlyADamagedFileIsMadeAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        ConversionMemory::Earlier earlier;
        bool kept;  // the file stays as it was
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, ConversionMemory::Earlier::Missing, false},
        {"damaged",
         [](const std::string& path) { testing::WriteFileBytes(path, std::string(4096, 'x')); },
         ConversionMemory::Earlier::Damaged, false},
        {"a folder in its place",
         [](const std::string& path) { std::filesystem::create_directories(path + "/keep"); },
         ConversionMemory::Earlier::Unreadable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        const std::string path = root / "watched-files.db";
        c.make(path);
        int told = 0;
        ConversionMemory memory(path, [&](const std::string&) { ++told; });
        EXPECT_EQ(memory.earlier(), c.earlier);
        // A missing file is the normal first start and is not told; the other two cases give one
        // message each.
        EXPECT_EQ(told, c.earlier == ConversionMemory::Earlier::Missing ? 0 : 1);
        // Whatever was found at the path, the memory has to work afterwards, in its file or for
        // this run only.
        memory.RememberAsFound("w", {});
        EXPECT_TRUE(memory.Knows("w"));
        // Looks for the entry inside the folder, not for the path itself, which exists in the
        // other cases too, as the newly made database.
        EXPECT_EQ(std::filesystem::exists(path + "/keep"), c.kept);
    }
}

}  // namespace
}  // namespace colvanta
