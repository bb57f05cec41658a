#include "batch/run_progress.h"

#include <gtest/gtest.h>

namespace colvanta {
namespace {

TEST(RunProgress, SaysFilesBytesRateAndTimeLeft) {
    struct Case {
        long done, files;
        std::uint64_t bytesDone, bytes;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, 60, 0, 120000000, 0, "0 of 60 files, 0 B of 120.0 MB"},
        {18, 60, 36000000, 120000000, 2,
         "18 of 60 files, 36.0 MB of 120.0 MB, 18.0 MB/s, 0:05 left"},
        {1, 1, 4500, 4500, 3, "1 of 1 files, 4.5 kB of 4.5 kB, 1.5 kB/s"},
        {5, 9, 2000000000, 9000000000, 100, "5 of 9 files, 2.0 GB of 9.0 GB, 20.0 MB/s, 5:50 left"},
        {5, 9, 1000000, 9000000000, 10,
         "5 of 9 files, 1.0 MB of 9.0 GB, 100.0 kB/s, 24:59:50 left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunProgress::Text(c.done, c.files, c.bytesDone, c.bytes, c.seconds), c.text);
    }
}

// Five files of 200 MB: the first one half read is a tenth of the run, not a fifth.
TEST(RunProgress, CountsTheBytesReadOfTheCurrentFile) {
    RunProgress progress;
    const auto start = RunProgress::Clock::now();
    progress.Planned(5, 1000000000, start);
    EXPECT_DOUBLE_EQ(progress.Fraction(0), 0);
    progress.FileStarted(200000000, 5000);
    // Each pass reads the file once: the first pass whole and the second half.
    EXPECT_DOUBLE_EQ(progress.Fraction(5000 + 300000000), 0.15);
    // A file read more often than twice never counts beyond its size.
    EXPECT_DOUBLE_EQ(progress.Fraction(5000 + 900000000), 0.2);
    progress.FileFinished();
    EXPECT_EQ(progress.filesDone(), 1);
    EXPECT_EQ(progress.BytesDone(5000 + 900000000), 200000000u);
    EXPECT_EQ(progress.Text(0, start + std::chrono::seconds(10)),
              "1 of 5 files, 200.0 MB of 1.0 GB, 20.0 MB/s, 0:40 left");

    // Empty files: by files.
    RunProgress empty;
    empty.Planned(4, 0, start);
    empty.FileStarted(0, 0);
    empty.FileFinished();
    EXPECT_DOUBLE_EQ(empty.Fraction(0), 0.25);
}

}  // namespace
}  // namespace colvanta
