/*
 * Runs conversions and layout lookups on real files in a temporary folder. One test converts with
 * neither a layouts folder nor a layout name, so no layout is looked up. The other keeps one
 * ReportLayouts while its single layout file changes beneath it, each change starting from what
 * the one before left on disk.
 */
#include "batch/report_layouts.h"

#include "common/failure.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(ConvertFollowingLayout, WithoutALayoutEachFormatIsWritten) {
    TempFolder folder;
    WriteFileBytes(folder / "in.prn", "a  1\r\n");
    const RegionalSettings regional{"$", ",", ".", TextEncoding::SingleByte};
    const ReportLayouts none("");
    for (const char* code : {"6", "-4158", "-4143"}) {
        CellFindings findings;
        const std::string out = folder / (std::string("out") + code);
        EXPECT_EQ(ConvertFollowingLayout(none, "", folder / "in.prn", folder / "in.prn", out, code,
                                         regional, findings),
                  "");
    }
    // Only this output is compared byte for byte; for the other codes the empty error text is the
    // whole check.
    EXPECT_EQ(ReadFileBytes(folder / "out6"), "a,1\r\n");
}

TEST(ReportLayouts, ALayoutChangedDuringARunIsReadAgain) {
    // A layout is parsed once and kept while its file holds the same text: each way of
    // changing one in the middle of a run must be seen by the next report.
    TempFolder folder;
    std::filesystem::create_directories(folder / "layouts");
    const ReportLayouts layouts(folder / "layouts");
    const std::string file = folder / "layouts/monthly.ini";
    // 99 stands for "no layout chosen": no file written here has that break, so the two cannot be
    // confused. A Failure passes through to the caller.
    const auto breaksFor = [&](const std::string& report, const std::string& name = "") {
        const std::optional<ReportLayout> layout = layouts.ChooseFor(report, name);
        return layout ? layout->breaks : std::vector<std::int64_t>{99};
    };
    WriteFileBytes(file, "[Layout]\nMask=*.prn\nBreaks=5\n");
    // This first lookup fills the process-wide cache, so the changes below meet an entry that
    // could be stale.
    EXPECT_EQ(breaksFor("a.prn"), std::vector<std::int64_t>{5});
    EXPECT_EQ(breaksFor("b.prn"), std::vector<std::int64_t>{5});  // kept
    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<std::int64_t> breaks;
        // Empty means that asking by name must throw, not that the layout has no breaks.
        std::vector<std::int64_t> named;
    };
    const Change changes[] = {
        {"written again in place, as long as before",
         [&] { WriteFileBytes(file, "[Layout]\nMask=*.prn\nBreaks=7\n"); },
         {7},
         {7}},
        {"replaced by a rename",
         [&] {
             WriteFileBytes(folder / "new.ini", "[Layout]\nMask=*.prn\nBreaks=3,9\n");
             std::filesystem::rename(folder / "new.ini", file);
         },
         {3, 9},
         {3, 9}},
        {"its mask changed",
         [&] { WriteFileBytes(file, "[Layout]\nMask=*.txt\nBreaks=4\n"); },
         {99},
         {4}},
        {"removed", [&] { std::filesystem::remove(file); }, {99}, {}},
    };
    for (const Change& change : changes) {
        change.make();
        EXPECT_EQ(breaksFor("c.prn"), change.breaks) << change.what;
        if (change.named.empty()) {
            EXPECT_THROW(breaksFor("c.prn", "monthly"), Failure) << change.what;
        } else {
            EXPECT_EQ(breaksFor("c.prn", "monthly"), change.named) << change.what;
        }
    }
}

}  // namespace
}  // namespace colvanta
