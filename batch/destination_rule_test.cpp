/*
 * Checks how a source path, a rule and a root become an output path, on a real temporary folder
 * because resolving also creates directories. The tests go through the fixture, which expands "T"
 * to the temporary root, supplies a fixed clock and current directory, and records the messages
 * shown. A case therefore has up to three visible effects: the returned path or exception, the
 * folders on disk, and the recorded messages. The source reports themselves are never written, as
 * resolving works on their names alone.
 */
#include "batch/destination_rule.h"

#include "common/failure.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::TempFolder;

using testing::RecordingUi;

// 7 March 2024, 09:04:05.006, a Thursday.
constexpr LocalTime kClock{2024, 3, 7, 9, 4, 5, 6, 4};

// GoogleTest builds a new fixture for each test, so recorded messages start empty there but add up
// over the cases within one test.
class ResolveDestinationTest : public ::testing::Test {
  protected:
    // "out" is left uncreated on purpose: tests check later whether resolving made it.
    void SetUp() override {
        std::filesystem::create_directories(root_ / "in/may/week1");
        std::filesystem::create_directories(root_ / "work");
        regional_.shortDateFormat = "m/d/yyyy";
    }
    // Paths in the cases are written with "T" for the temporary root.
    std::string Path(std::string text) const {
        // Searching for "T/" and not "T" leaves the "T" of "[With Same File Tree]" alone. Only
        // that one letter is replaced, so the slash stays as the separator.
        for (std::size_t at = 0; (at = text.find("T/", at)) != std::string::npos;) {
            text.replace(at, 1, root_.path());
            at += root_.path().size();  // the temporary name may itself end in "T"
        }
        return text;
    }
    std::string Resolve(const std::string& source, const std::string& rule,
                        const std::string& root = "") {
        // The current directory is the "work" folder, not the process's own, so relative rules
        // stay under the temporary root.
        const DestinationContext context{regional_, kClock, root_ / "work", ui_};
        return ResolveDestination(Path(source), Path(rule), ".xls", Path(root), context);
    }
    TempFolder root_;
    RegionalSettings regional_;
    RecordingUi ui_;
};

TEST_F(ResolveDestinationTest, WorkedExamples) {
    struct Case {
        std::string rule;
        std::string result;
    };
    const std::string file = "[Specified File]";
    // "*mmddyy" is formatted to "*030724" first, then "*" becomes "report", and ".xls" is added
    // because the name has no such extension yet. A quoted "*.XLS" already has it, compared
    // without regard to case, and gains nothing.
    const Case cases[] = {
        {"Same File Path", "T/in/report.xls"},
        {"T/out", "T/out/report.xls"},
        {"T/out" + file + "mmddyy*", "T/out/030724report.xls"},
        {"T/out" + file + "*mmddyy", "T/out/report030724.xls"},
        {"T/out" + file + "mmddyyyy*", "T/out/03072024report.xls"},
        {"T/out" + file + "*mmddyyyy", "T/out/report03072024.xls"},
        {"T/out" + file + "*mm_dd_yyyy", "T/out/report03_07_2024.xls"},
        {"T/out" + file + "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss",
         "T/out/dir1/2024/03/07/report-09-04-05.xls"},
        // The pattern table holds: "s" is the second, so "*.XLS" is no extension here.
        {"Same File Path" + file + "*.XLS", "T/in/report.XL5.xls"},
        {"Same File Path" + file + "*.xLx", "T/in/report.xLx.xls"},
        {"Same File Path" + file + "\"*.XLS\"", "T/in/report.XLS"},
        {"Same File Path" + file + "*.", "T/in/report..xls"},
        {"out", "T/work/out/report.xls"},
        {"[With Same File Tree]T/out", "T/out/report.xls"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve("T/in/report.prn", c.rule), Path(c.result)) << c.rule;
    }
    // Resolving creates the folders named by the pattern as well as the rule's own.
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "out/dir1/2024/03/07"));
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "work/out"));
}

TEST_F(ResolveDestinationTest, SameTreeReproducesTheSourceFolders) {
    // The root alone turns the tree on: "T/in/may/week1/" less "T/in/" leaves "may/week1/". The
    // marker is merely dropped, so the first two cases agree, and "Same File Path" returns before
    // the root is looked at.
    const std::pair<std::string, std::string> cases[] = {
        {"T/out", "T/out/may/week1/report.xls"},
        {"[With Same File Tree]T/out", "T/out/may/week1/report.xls"},
        {"Same File Path", "T/in/may/week1/report.xls"},
    };
    for (const auto& [rule, result] : cases) {
        EXPECT_EQ(Resolve("T/in/may/week1/report.prn", rule, "T/in"), Path(result)) << rule;
    }
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "out/may/week1"));
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ResolveDestinationTest, TheRootIsTakenOffTheStartOnly) {
    struct Case {
        const char* source;
        const char* root;
        const char* result;
    };
    const Case cases[] = {
        {"T/reports/2024/reports/q1.prn", "T/reports", "T/out/2024/reports/q1.xls"},
        {"in/admin/x.prn", "in", "T/out/admin/x.xls"},   // a relative root
        {"T/in/May/x.prn", "T/in/", "T/out/May/x.xls"},  // a trailing "/"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve(c.source, "T/out", c.root), Path(c.result)) << c.source;
    }
    EXPECT_TRUE(ui_.messages.empty());
    // A refusal is an empty result plus a message, not an exception, so both cases run and leave
    // one message each.
    const Case refused[] = {
        {"T/x/in/report.prn", "in", ""},  // the root inside the path, not at its start
        {"T/IN/May/x.prn", "T/in", ""},   // another folder on Linux: names differ in case
    };
    for (const Case& c : refused) EXPECT_EQ(Resolve(c.source, "T/out", c.root), "") << c.source;
    EXPECT_THAT(ui_.messages, ::testing::ElementsAre("Error, Cann't get same file tree!",
                                                     "Error, Cann't get same file tree!"));
}

TEST_F(ResolveDestinationTest, SourceOutsideTheRootIsRefused) {
    EXPECT_EQ(Resolve("T/other/report.prn", "T/out", "T/in"), "");
    EXPECT_THAT(ui_.messages, ::testing::ElementsAre("Error, Cann't get same file tree!"));
    // The root is compared before any folder is created, so a refused source leaves no empty
    // destination behind.
    EXPECT_FALSE(std::filesystem::exists(root_ / "out"));
}

TEST_F(ResolveDestinationTest, NoSourceNameAddsFoldersAndNothingLandsOutside) {
    // A "\" in a source's name is a character of the name, not a folder separator.
    const std::string evil = "x\\..\\..\\..\\tmp\\evil";
    EXPECT_EQ(Resolve("T/in/" + evil + ".prn", "T/out[Specified File]*"),
              Path("T/out/" + evil + ".xls"));
    // The pattern's own "\" has become "/" before the source's name replaces "*", so only "sub"
    // turns into a folder.
    EXPECT_EQ(Resolve("T/in/" + evil + ".prn", "T/out[Specified File]\"sub\"\\*"),
              Path("T/out/sub/" + evil + ".xls"));
    EXPECT_EQ(Resolve("T/in/" + evil + ".prn", "Same File Path[Specified File]*"),
              Path("T/in/" + evil + ".xls"));
    // A pattern that climbs out of the rule's folder is refused, and nothing is made.
    for (const char* rule : {"T/out[Specified File]\"..\"\\\"..\"\\*",
                             "T/out[Specified File]\"..\"\\\"elsewhere\"\\*"}) {
        // "T/out/../../report.xls" normalises to a place above "T". That comparison comes before
        // the pattern's folders are created.
        EXPECT_THROW(Resolve("T/in/report.prn", rule), Failure) << rule;
    }
    EXPECT_FALSE(std::filesystem::exists(root_ / "elsewhere"));
}

TEST_F(ResolveDestinationTest, PatternWithoutFolderCannotBeCreated) {
    // With no folder part the result is just "report.xls", which names no folder to create. An
    // entirely empty rule gives an empty result instead.
    EXPECT_THROW(Resolve("T/in/report.prn", "[Specified File]*"), Failure);
    EXPECT_THROW(Resolve("T/in/report.prn", "[Specified File]\"missing\"\\*"), Failure);
    // Must come after the refusals above: a relative result needs its first folder to exist, while
    // deeper ones such as "sub" are created. The result stays relative.
    std::filesystem::create_directories(root_ / "work/here");
    // Pattern letters are fields, so folder names go in quotes.
    EXPECT_EQ(Resolve("T/in/report.prn", "[Specified File]\"here\\sub\"\\*"),
              "here/sub/report.xls");
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "work/here/sub"));
}

TEST_F(ResolveDestinationTest, NamesWithoutOrOnlyExtension) {
    const std::string rule = "T/out[Specified File]*mmddyy";
    // Only the last extension is removed: "a.b.prn" gives "a.b", and ".prn" leaves an empty name,
    // so just the date remains. In "a.b030724" the ending ".b030724" is not ".xls", which is
    // therefore added.
    EXPECT_EQ(Resolve("T/in/README", rule), Path("T/out/README030724.xls"));
    EXPECT_EQ(Resolve("T/in/.prn", rule), Path("T/out/030724.xls"));
    EXPECT_EQ(Resolve("T/in/a.b.prn", rule), Path("T/out/a.b030724.xls"));
}

}  // namespace
}  // namespace colvanta
