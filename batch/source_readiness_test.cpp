#include "batch/source_readiness.h"

#include "testing/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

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
    // Asks for a stop after a while from another thread, as a person or a signal does.
    struct LateStop {
        std::stop_source source;
        std::jthread asker;
        explicit LateStop(std::chrono::milliseconds after)
            : asker([this, after](std::stop_token ended) {
                  std::mutex mutex;
                  std::condition_variable_any wake;
                  std::unique_lock lock(mutex);
                  wake.wait_for(lock, ended, after, [] { return false; });
                  if (!ended.stop_requested()) source.request_stop();
              }) {}
    };

    // Held open for writing: waited for until the stop comes, however long the timeout.
    const std::string held = folder / "held.prn";
    const int writer = open(held.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(writer, 0);
    {
        LateStop stop(200ms);
        WaitWhileInUse(held, 3600s, stop.source.get_token());
        EXPECT_TRUE(stop.source.stop_requested());
    }
    close(writer);

    // A file no one can open (a link to itself): no wait at all; the conversion says why.
    // Free, or gone: no wait. Each returns long before a stop a minute later.
    const std::string loop = folder / "loop.prn";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    for (const std::string& path : {loop, held, folder / "missing.prn"}) {
        LateStop stop(60s);
        WaitWhileInUse(path, 3600s, stop.source.get_token());
        EXPECT_FALSE(stop.source.stop_requested()) << path;
    }
}

}  // namespace
}  // namespace colvanta
