#include "common/replacement_file.h"

#include "common/failure.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(ReplacementFile, CommitReplacesTheDestinationAndKeepsItsMode) {
    TempFolder folder;
    const std::string path = folder / "out.csv";
    WriteFileBytes(path, "old");
    chmod(path.c_str(), 0640);
    {
        ReplacementFile file(path);
        file.Write("new ");
        EXPECT_EQ(ReadFileBytes(path), "old");  // untouched until the commit
        file.Write("content");
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(path), "new content");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_THAT(folder.Names(), ElementsAre("out.csv"));
}

TEST(ReplacementFile, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "out.csv";
    WriteFileBytes(path, "old");
    {
        ReplacementFile file(path);
        file.Write(std::string(3 << 20, 'x'));  // large enough to reach the disk
    }
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_THAT(folder.Names(), ElementsAre("out.csv"));
}

TEST(ReplacementFile, RefusesFoldersItCannotWriteTo) {
    TempFolder folder;
    const std::string cases[] = {
        folder.path(),             // the destination is a folder
        folder / "missing/x.csv",  // no such folder
        "/proc/colvanta.csv",      // a folder that refuses new files, even to root
    };
    for (const std::string& path : cases) {
        try {
            ReplacementFile file(path);
            FAIL() << path;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "Cannot create file " + path);
        }
    }
}

}  // namespace
}  // namespace colvanta
