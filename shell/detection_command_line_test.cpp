// How columns are found, chosen from the command line, the setting and a layout.
#include "shell/program_process_test_support.h"
#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::Outcome;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// A register whose date and payee are one space apart: the automatic detection parts
// them, the classic one does not.
const char* const kRegister =
    "2023-01-03 Blue Shield       -412.50\n"
    "2023-01-04 Acme Payroll      3200.00\n"
    "2023-01-09 Northwind Foods    -61.20\n";
const char* const kAuto =
    "2023-01-03,Blue Shield,-412.50\r\n2023-01-04,Acme Payroll,3200.00\r\n"
    "2023-01-09,Northwind Foods,-61.20\r\n";
const char* const kClassic =
    "2023-01-03 Blue Shield,-412.50\r\n2023-01-04 Acme Payroll,3200.00\r\n"
    "2023-01-09 Northwind Foods,-61.20\r\n";

TEST(DetectionCommandLineTest, TheOptionTheSettingAndALayoutChooseHowColumnsAreFound) {
    TempFolder root;
    std::filesystem::create_directories(root / "home/layouts");
    WriteFileBytes(root / "reg.prn", kRegister);
    WriteFileBytes(root / "ledger.txt", kRegister);
    WriteFileBytes(root / "home/layouts/ledger.ini", "[Layout]\nMask=ledger*\nDetection=classic\n");
    auto convert = [&](const std::vector<std::string>& options, const std::string& source) {
        std::vector<std::string> arguments{"-q", "--format", "csv", "-o", root / "out.csv"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(root / source);
        const Outcome run = testing::RunProgram(root.path(), arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFileBytes(root / "out.csv");
    };
    EXPECT_EQ(convert({}, "reg.prn"), kAuto);
    EXPECT_EQ(convert({"--detection", "classic"}, "reg.prn"), kClassic);
    EXPECT_EQ(convert({"--detection=auto"}, "reg.prn"), kAuto);
    // A layout's key decides over the run's choice.
    EXPECT_EQ(convert({"--detection", "auto"}, "ledger.txt"), kClassic);
    // The setting holds for every run, the option for its run only.
    WriteFileBytes(root / "home/set.ini", "[Merovask\\Colvanta]\nColumn Detection=classic\n");
    EXPECT_EQ(convert({}, "reg.prn"), kClassic);
    EXPECT_EQ(convert({"--detection", "auto"}, "reg.prn"), kAuto);
    EXPECT_THAT(ReadFileBytes(root / "home/set.ini"), HasSubstr("Column Detection=classic\n"));

    const Outcome wrong =
        testing::RunProgram(root.path(), {"--detection", "fancy", root / "reg.prn"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.err, HasSubstr("colvanta: unknown detection fancy; it is auto or classic"));
    EXPECT_FALSE(std::filesystem::exists(root / "reg.xls"));
}

}  // namespace
}  // namespace colvanta
