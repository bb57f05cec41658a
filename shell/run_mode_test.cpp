/*
 * Checks how a run's arguments split into the window's own arguments and its files, and which
 * arguments ask for a window when no display is set.
 */
#include "shell/run_mode.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(WindowStart, FilesAfterWindowAreAddedAndTheRunIsAWindowedOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> runArguments;
        std::vector<std::string> files;
    };
    // The first case mixes an absolute path, which stays as it is, two relative ones, which get
    // the working directory in front, and an empty argument, which is dropped.
    const Case cases[] = {
        {{"--window", "/r/a.prn", "b.prn", "sub/c.txt", ""},
         {},
         {"/r/a.prn", "/home/u/b.prn", "/home/u/sub/c.txt"}},
        {{"--window"}, {}, {}},
        // Only first: a later "--window" is a file of a command-line run.
        {{"a.prn", "--window"}, {"a.prn", "--window"}, {}},
        {{"/min"}, {"/min"}, {}},
    };
    for (const Case& c : cases) {
        const WindowStart start = SplitWindowArguments(c.arguments, "/home/u");
        EXPECT_EQ(start.arguments, c.runArguments);
        EXPECT_EQ(start.files, c.files);
    }
}

TEST(WindowStart, WindowFirstAlwaysWantsTheWindow) {
    // All three variables are removed so that the answers do not depend on the desktop the tests
    // run on.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_TRUE(WantsWindow({"--window", "a.prn"}));
    EXPECT_TRUE(WantsWindow({}));
    EXPECT_FALSE(WantsWindow({"/min"}));  // the headless service there
    EXPECT_FALSE(WantsWindow({"a.prn"}));
}

}  // namespace
}  // namespace colvanta
