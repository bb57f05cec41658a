/*
 * Checks the two things that keep a file from being converted twice: a claim with one holder at a
 * time, and a mark tying a converted version to its destination. The first test takes one source
 * through release, a dead owner and another machine's claim, each step relying on the claim file
 * the step before left or removed. The second sets a mark, then asks with another destination and
 * with new content.
 */
#include "watch/file_claim.h"

#include "common/owned_temporary.h"
#include "testing/temp_folder.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::WriteFileBytes;

TEST(FileClaim, OneHolderAtATimeAndAClaimLeftByTheDeadIsTakenOver) {
    testing::TempFolder root;
    const std::string source = root / "r.prn";
    WriteFileBytes(source, "x");
    {
        std::optional<FileClaim> first = FileClaim::Take(source);
        ASSERT_TRUE(first);
        EXPECT_TRUE(std::filesystem::exists(ClaimFileOf(source)));
        EXPECT_FALSE(FileClaim::Take(source));  // held
    }
    EXPECT_FALSE(std::filesystem::exists(ClaimFileOf(source)));  // released
    // A process of this machine that died holding it.
    const pid_t child = fork();
    if (child == 0) {
        std::optional<FileClaim> held = FileClaim::Take(source);
        // _exit runs no destructors, so the claim file stays behind, while the kernel drops the
        // dead process's lock.
        _exit(held ? 0 : 1);  // ends without releasing
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(ClaimFileOf(source)));
    // This claim is a temporary, released as the statement ends, before the foreign claim is
    // written.
    EXPECT_TRUE(FileClaim::Take(source));
    // Another machine's claim: held for an hour, then taken over.
    WriteFileBytes(ClaimFileOf(source), "4242@another-machine\n");
    EXPECT_FALSE(FileClaim::Take(source));
    std::filesystem::last_write_time(
        ClaimFileOf(source), std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_TRUE(FileClaim::Take(source));
}

TEST(FileClaim, AConvertedVersionIsMarkedOnTheFileForItsDestinationOnly) {
    testing::TempFolder root;
    const std::string source = root / "r.prn";
    WriteFileBytes(source, "x  1\n");
    struct stat st {};
    ASSERT_EQ(stat(source.c_str(), &st), 0);
    const std::int64_t modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    MarkConvertedTo(source, st.st_size, modified, "/out/r.csv");
    if (!WasConvertedTo(source, "/out/r.csv")) GTEST_SKIP() << "no extended attributes here";
    EXPECT_FALSE(WasConvertedTo(source, "/elsewhere/r.csv"));  // another watch's output
    // Both contents are five bytes long, so size alone cannot tell the versions apart.
    WriteFileBytes(source, "x  2\n");                          // a new version
    EXPECT_FALSE(WasConvertedTo(source, "/out/r.csv"));
}

}  // namespace
}  // namespace colvanta
