#include "common/replacement_file.h"

#include "common/failure.h"
#include "common/owned_temporary.h"
#include "common/path_helpers.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Every case runs with the unnamed temporary and with the named one that file systems
// without O_TMPFILE get.
class ReplacementFileTest : public ::testing::TestWithParam<bool> {
  protected:
    ReplacementFileTest() { ReplacementFile::UseUnnamedTemporaries(GetParam()); }
    ~ReplacementFileTest() override { ReplacementFile::UseUnnamedTemporaries(true); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacementFileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(ReplacementFileTest, CommitReplacesTheDestinationAndKeepsItsMode) {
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

TEST_P(ReplacementFileTest, ACommitPutOffToTheEndOfARunNamesItsFolder) {
    TempFolder folder;
    FolderSync later;
    for (const char* name : {"a.csv", "b.csv"}) {
        ReplacementFile file(folder / name);
        file.Write(name);
        file.Commit(&later);
    }
    EXPECT_EQ(ReadFileBytes(folder / "b.csv"), "b.csv");
    EXPECT_EQ(later.SyncAll(), "");
    // A folder that cannot be put on disk is named with why.
    later.Add(folder / "gone");
    EXPECT_THAT(later.SyncAll(), HasSubstr(folder / "gone"));
    EXPECT_EQ(later.SyncAll(), "");  // said once
}

TEST_P(ReplacementFileTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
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

TEST_P(ReplacementFileTest, RefusesFoldersItCannotWriteTo) {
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

TEST_P(ReplacementFileTest, NothingIsVisibleBesideTheDestinationUntilTheCommit) {
    TempFolder folder;
    const std::string path = folder / "out.csv";
    ReplacementFile file(path);
    file.Write(std::string(3 << 20, 'x'));
    if (GetParam()) {
        EXPECT_TRUE(folder.Names().empty());
    } else {
        ASSERT_EQ(folder.Names().size(), 1u);  // named: it says whose it is
        EXPECT_THAT(folder.Names()[0],
                    HasSubstr(".out.csv.colvanta-" + std::to_string(getpid()) + "@"));
    }
    file.Commit();
    EXPECT_THAT(folder.Names(), ElementsAre("out.csv"));
}

// A pid that no process has any more.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(OwnedTemporary, OnlyTheTemporariesOfEndedProcessesOfThisHostAreRemoved) {
    TempFolder folder;
    // The template of this process, with another owner put in its place.
    const std::string own = ExtractFileName(OwnedTemporaryTemplate(folder / "r.csv"));
    const std::string host = own.substr(own.find('@') + 1, own.size() - own.find('@') - 8);
    auto owned = [](const std::string& owner) { return ".r.csv.colvanta-" + owner + ".a1B2c3"; };
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {owned(std::to_string(EndedProcess()) + "@" + host), true},
        {owned(std::to_string(getpid()) + "@" + host), false},  // this process is writing it
        {owned("1@" + host), false},                            // a running process
        {owned(std::to_string(EndedProcess()) + "@another-host"), false},
        {owned("x@" + host), false},
        {".r.csv.a1B2c3", false},  // not ours to judge
        {"r.csv", false},
    };
    for (const Case& c : cases) WriteFileBytes(folder / c.name, "partial");
    { ReplacementFile(folder / "r.csv").Commit(); }
    for (const Case& c : cases) {
        if (c.name == "r.csv") continue;
        EXPECT_EQ(!std::filesystem::exists(folder / c.name), c.removed) << c.name;
    }
}

}  // namespace
}  // namespace colvanta
