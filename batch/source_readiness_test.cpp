#include "batch/source_readiness.h"

#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

namespace colvanta {
namespace {

using namespace std::chrono_literals;

TEST(SourceReadiness, TemporaryNamesAreEditorsAndOurOwn) {
    struct Case {
        const char* path;
        bool temporary;
    };
    const Case cases[] = {
        {"/in/~report.prn", true},
        {"~x", true},
        {"/in/report~.prn", false},
        {"/~in/report.prn", false},
        // Another process's or host's output being written, seen by a watch with "*.*".
        {"/out/.r.csv.colvanta-4242@other-host.a1B2c3", true},
        {".r.xlsx.colvanta-17@h.ZZZZZZ", true},
        {"/out/r.csv.colvanta-4242@host.a1B2c3", false},  // no leading dot
        {"/out/.r.colvanta-notes.prn", false},
        {"/out/.r.csv.colvanta-x@host.a1B2c3", false},  // no process number
        {"/in/.r.prn.colvanta-claim", true},            // a watch converts r.prn now
        {"/in/r.prn.colvanta-claim", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTemporaryName(c.path), c.temporary) << c.path;
}

TEST(SourceReadiness, TheWaitForAWriterEndsWhenAskedOrWhenTheFileCannotBeRead) {
    testing::TempFolder folder;
    testing::RecordingUi ui;
    int looks = 0;
    auto stopOnThirdLook = [&] { return ++looks >= 3; };

    // Held open for writing: waited for until the stop comes, however long the timeout.
    const std::string held = folder / "held.prn";
    const int writer = open(held.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(writer, 0);
    WaitWhileInUse(held, ui, 3600s, stopOnThirdLook);
    EXPECT_EQ(looks, 3);
    close(writer);

    // A file no one can open (a link to itself): no wait at all; the conversion says why.
    const std::string loop = folder / "loop.prn";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    looks = 0;
    WaitWhileInUse(loop, ui, 3600s, stopOnThirdLook);
    EXPECT_EQ(looks, 0);

    // Free, or gone: no wait.
    WaitWhileInUse(held, ui, 3600s, stopOnThirdLook);
    WaitWhileInUse(folder / "missing.prn", ui, 3600s, stopOnThirdLook);
    EXPECT_LE(looks, 2);
}

}  // namespace
}  // namespace colvanta
