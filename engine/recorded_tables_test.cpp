// The tables the example reports gave before the automatic detection, kept byte for
// byte: the classic detection must give them for as long as it is offered. Run with
// COLVANTA_RECORD_TABLES=1 to write the records again after a change that is meant.
#include "engine/convert_source_file.h"
#include "testing/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::ReadFileBytes;
using testing::SourceDir;
using testing::TempFolder;
using testing::WriteFileBytes;

const RegionalSettings kUs{"$", ",", ".", TextEncoding::SingleByte};

TEST(RecordedTables, EveryExampleGivesItsRecordedTable) {
    const bool record = std::getenv("COLVANTA_RECORD_TABLES") != nullptr;
    const std::string records = SourceDir() + "/engine/testdata/recorded/";
    TempFolder folder;
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/examples")) {
        if (entry.path().extension() != ".prn") continue;
        const std::string name = entry.path().stem();
        for (const auto& [code, extension] : {std::pair{"6", ".csv"}, std::pair{"-4158", ".txt"}}) {
            const std::string out = folder / (name + extension);
            LayoutUse classic;
            classic.detection = ColumnDetection::Classic;
            ASSERT_EQ(ConvertSourceFile(entry.path(), out, code, kUs, &classic), "") << name;
            const std::string recorded = records + name + extension;
            if (record) WriteFileBytes(recorded, ReadFileBytes(out));
            EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(recorded)) << recorded;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace colvanta
