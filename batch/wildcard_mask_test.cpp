/*
 * Runs the mask matchers and the list splitter over tables of inputs and expected results. The
 * matching tables print the name and the mask of a row that fails. The error cases compare the
 * whole message, so they also fix the position it reports and the stars added to the word.
 */
#include "batch/wildcard_mask.h"

#include "common/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colvanta {
namespace {

TEST(MatchesFileMask, StarQuestionMarkAndCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"report.prn", "*.prn", true},    {"REPORT.PRN", "*.prn", true},
        {"report.prn", "*.txt", false},   {"README", "*.*", true},
        {"a.prn", "?.prn", true},         {"ab.prn", "?.prn", false},
        {"report.prn", " *.prn", false},   // masks are used as written
        {"report[1].prn", "*[1]*", true},  // no sets in file masks
        {"a.prn.bak", "*.prn", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST(MatchesAnyWord, WordsMatchAnywhereAsWildcards) {
    struct Case {
        const char* name;
        const char* words;
        bool matches;
    };
    // "*.xls" has its last star in front, so it becomes "*.xls*" and finds "report.XLS.prn". The
    // last row splits into no words at all, which leaves nothing to match.
    const Case cases[] = {
        {"/in/this_file.prn", "this;test", true},
        {"/in/a_test.prn", "this;test", true},
        {"/in/other.prn", "this;test", false},
        {"/in/other.prn", "", false},
        {"/in/report.XLS.prn", "*.xls", true},
        {"/in/test_2_sdsd.xls", "*_?_*.xls", true},
        {"/in/test_2_sdsd.xls.prn", "*_?_*.xls", true},  // anywhere, not only at the end
        {"/in/a1.prn", "a[0-9]", true},
        {"/in/ab.prn", "/a[!b]", false},
        {"/in/ac.prn", "/a[!b]", true},
        {"/in/OLD/x.prn", "old", true},
        {"/in/x.prn", ";;\r\n", false},  // empty words never match
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesAnyWord(c.name, c.words), c.matches) << c.name << " " << c.words;
}

TEST(MatchesAnyWord, MalformedMasksAreErrors) {
    // Positions count from 1 in the mask with its added stars. In "*[abc*" the closing star falls
    // inside the set, so the error is one past the six characters, at 7. The long mask has a star
    // at every odd position from 1, and the 31st of them, the first over the limit, is at 61.
    const std::pair<const char*, const char*> cases[] = {
        {"[abc", "'*[abc*' is an invalid mask at (7)"},
        {"[]x", "'*[]x*' is an invalid mask at (3)"},
        {"[-a]", "'*[-a]*' is an invalid mask at (3)"},
        {"a*b*c*d*e*f*g*h*i*j*k*l*m*n*o*p*q*r*s*t*u*v*w*x*y*z*1*2*3*4*5",
         "'*a*b*c*d*e*f*g*h*i*j*k*l*m*n*o*p*q*r*s*t*u*v*w*x*y*z*1*2*3*4*5*' is an invalid mask at "
         "(61)"},
    };
    for (const auto& [words, message] : cases) {
        try {
            MatchesAnyWord("/in/x.prn", words);
            // Reached when nothing was thrown; it ends the test, so later rows are not run.
            FAIL() << words;
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
    }
}

TEST(SplitWordList, SeparatorsAndEmptyItems) {
    EXPECT_EQ(SplitWordList("*.prn;*.txt;", true), (std::vector<std::string>{"*.prn", "*.txt"}));
    EXPECT_EQ(SplitWordList("*.prn;;*.txt", true),
              (std::vector<std::string>{"*.prn", "", "*.txt"}));
    // CR LF, a lone CR and a lone LF must all end an item.
    EXPECT_EQ(SplitWordList("a\r\nb\rc\nd", false), (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace colvanta
