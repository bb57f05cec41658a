#include "batch/report_layouts.h"

#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace colvanta {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(ConvertFollowingLayout, TheWindowTakesClicksBeforeEachFile) {
    TempFolder folder;
    WriteFileBytes(folder / "in.prn", "a  1\r\n");
    testing::RecordingUi ui;
    const RegionalSettings regional{"$", ",", ".", TextEncoding::SingleByte};
    const ReportLayouts none("");
    for (const char* code : {"6", "-4158", "-4143"}) {
        CellFindings findings;
        const std::string out = folder / (std::string("out") + code);
        EXPECT_EQ(ConvertFollowingLayout(none, "", folder / "in.prn", folder / "in.prn", out, code,
                                         "", ui, regional, findings),
                  "");
    }
    EXPECT_EQ(ReadFileBytes(folder / "out6"), "a,1\r\n");
    EXPECT_EQ(ui.pendingEventCalls, 3);
}

}  // namespace
}  // namespace colvanta
