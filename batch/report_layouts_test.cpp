/*
 * Converts one small report without a layout, once per format code, and expects an empty error
 * text each time.
 */
#include "batch/report_layouts.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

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
        // The code is part of the output name, as in "out6", so no run overwrites another's
        // result.
        const std::string out = folder / (std::string("out") + code);
        EXPECT_EQ(ConvertFollowingLayout(none, "", folder / "in.prn", folder / "in.prn", out, code,
                                         "", regional, findings),
                  "");
    }
    // Only this output is compared byte for byte: the two columns become comma-separated cells.
    EXPECT_EQ(ReadFileBytes(folder / "out6"), "a,1\r\n");
}

}  // namespace
}  // namespace colvanta
