#include "common/text_between.h"

#include <gtest/gtest.h>

namespace colvanta {
namespace {

struct Case {
    const char* s;
    const char* start;
    const char* end;
    bool strict;
    const char* expected;
};

TEST(TextBetween, FollowsTheMarkRules) {
    const Case cases[] = {
        {"<-tmp;bak->*.prn", "<-", "->", true, "tmp;bak"},
        {"<-tmp;bak->*.prn", "->", "", false, "*.prn"},
        {"<-tmp;bak->*.prn", "->", "", true, ""},  // an empty end mark is never found
        {"*.prn", "<-", "->", true, ""},
        {"*.prn", "<-", "->", false, "*.prn"},
        {"abc->def", "", "->", false, "abc"},  // empty start: search from the beginning
        {"abc->def", "", "->", true, ""},
        {"[A]x[B]y[B]", "[A]", "[B]", true, "x"},  // first end mark after the start
        {"[B]x[A]y", "[A]", "[B]", false, "y"},
        {"Same File Path", "same", "path", false, "Same File Path"},  // exact letter case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.s, c.start, c.end, c.strict), c.expected)
            << c.s << " | " << c.start << " | " << c.end << " | " << c.strict;
    }
}

}  // namespace
}  // namespace colvanta
