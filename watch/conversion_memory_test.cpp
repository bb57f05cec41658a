// What a watch's memory says is due, from what it knows of a file and how the file came.
#include "watch/conversion_memory.h"

#include "testing/temp_folder.h"

#include <string>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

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
        ConversionMemory memory("");
        const FileState before{"/in/a.prn", 10, 1000};
        if (c.known == Known::Found) memory.RememberAsFound("w", {before});
        if (c.known == Known::Converted) {
            memory.RememberAsFound("w", {});
            memory.RememberConverted("w", before);
        }
        FileState now = before;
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
        ConversionMemory memory(path);
        EXPECT_FALSE(memory.Knows("w"));
        memory.RememberAsFound("w", {a});
        memory.RememberConverted("w", b);
    }
    ConversionMemory memory(path);
    EXPECT_TRUE(memory.problem().empty());
    EXPECT_TRUE(memory.Knows("w"));
    EXPECT_FALSE(memory.Knows("other"));
    EXPECT_FALSE(memory.IsDue("w", a, false));
    EXPECT_FALSE(memory.IsDue("w", b, true));
    memory.ForgetAllBut("w", {b.path});
    EXPECT_TRUE(memory.IsDue("w", a, false));  // gone and back: never seen
    memory.Forget("w", b.path);
    EXPECT_TRUE(memory.IsDue("w", b, false));
}

}  // namespace
}  // namespace colvanta
