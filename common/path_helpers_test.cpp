/*
 * Checks the path helpers against one table of paths, each row holding what every helper must
 * return for it, and checks the ASCII lower-casing on its own.
 */
#include "common/path_helpers.h"

#include <gtest/gtest.h>

namespace colvanta {
namespace {

struct PathCase {
    const char* path;
    const char* name;
    const char* folder;
    const char* dir;
    const char* extension;
    const char* asCsv;
};

// The rows cover the edge cases: a dot in a folder name starts no extension, "/report.tar.gz"
// loses just ".gz", and the root keeps its slash in both folder forms.
TEST(PathHelpers, SplitAndChangeExtension) {
    const PathCase cases[] = {
        {"/data/in/report.prn", "report.prn", "/data/in/", "/data/in", ".prn",
         "/data/in/report.csv"},
        {"/data/in/report", "report", "/data/in/", "/data/in", "", "/data/in/report.csv"},
        {"/data/v1.2/report", "report", "/data/v1.2/", "/data/v1.2", "", "/data/v1.2/report.csv"},
        {"/report.tar.gz", "report.tar.gz", "/", "/", ".gz", "/report.tar.csv"},
        {"report.prn", "report.prn", "", "", ".prn", "report.csv"},
        {"/data/in/", "", "/data/in/", "/data/in", "", "/data/in/.csv"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.extension) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".csv"), c.asCsv) << c.path;
    }
}

// The bytes of "ÄÖÜ" must come through unchanged, or a multi-byte character would be damaged.
TEST(PathHelpers, LowerCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(LowerCaseAscii("/Data/ÄÖÜ/REPORT.PRN"), "/data/ÄÖÜ/report.prn");
}

}  // namespace
}  // namespace colvanta
