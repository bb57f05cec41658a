/*
 * Checks the filter and the batch rules with tables of hand-made input, without touching a file
 * system. One test asks `PassesFileFilter` about single names; the other passes whole batches to
 * `InterpretChanges`. Each row carries a text that names it when it fails, and the remaining rows
 * still run.
 */
#include "watch/change_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colvanta {
namespace {

using Op = FileOperation;

// Only the last part of a path counts: "sub/A.TXT" passes through its file name, in spite of its
// case, while the folder in "sub.prn/x.txt" does not help. A line break separates masks as ";"
// does.
TEST(ChangeRules, FiltersMatchAsTheListsMasksDo) {
    const struct {
        const char* name;
        const char* filters;
        bool passes;
    } cases[] = {
        {"a.prn", "*.prn;*.txt", true},    {"sub/A.TXT", "*.prn;*.txt", true},
        {"b.pr", "*.prn;*.txt", false},    {"c.txt.bak", "*.prn;*.txt", false},
        {"GL2024.prn", "GL*.prn", true},   {"ledger.prn", "GL*.prn", false},
        {"README", "*.*", true},           {"anything", "", true},
        {"x.prn", "*.csv\r\n*.prn", true}, {"sub.prn/x.txt", "*.prn", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassesFileFilter(c.name, c.filters), c.passes) << c.name << " " << c.filters;
    }
}

TEST(ChangeRules, MovesArePairedAndRepeatsDropped) {
    // Rows without a cookie have 0, which matters only for moves. In the second row cookie 1 has
    // no first half, so in.prn is added; cookie 2 is left over, so out.prn is removed at the end.
    const struct {
        const char* what;
        std::vector<RawChange> raw;
        std::vector<FileChange> reported;
    } cases[] = {
        {"a rename within the folder",
         {{RawKind::MovedFrom, "a.tmp", 7}, {RawKind::MovedTo, "a.prn", 7}},
         {{Op::Renamed, "a.prn", "a.tmp"}}},
        {"moved in from elsewhere, moved out to elsewhere",
         {{RawKind::MovedTo, "in.prn", 1}, {RawKind::MovedFrom, "out.prn", 2}},
         {{Op::Added, "in.prn", ""}, {Op::Removed, "out.prn", ""}}},
        {"the same change twice is one; names that differ in case are two files",
         {{RawKind::Added, "a.prn"},
          {RawKind::Added, "a.prn"},
          {RawKind::Added, "A.PRN"},
          {RawKind::Modified, "b.prn"},
          {RawKind::Modified, "B.PRN"},
          {RawKind::Modified, "b.prn"}},
         {{Op::Added, "a.prn", ""},
          {Op::Added, "A.PRN", ""},
          {Op::Modified, "b.prn", ""},
          {Op::Modified, "B.PRN", ""}}},
        {"a write to a file whose name differs in case from one that arrived is its own",
         {{RawKind::Added, "a.prn"}, {RawKind::Modified, "A.prn"}},
         {{Op::Added, "a.prn", ""}, {Op::Modified, "A.prn", ""}}},
        {"writes to a file that arrived in the batch are part of its arrival",
         {{RawKind::Added, "a.prn"}, {RawKind::Modified, "a.prn"}, {RawKind::Modified, "b.prn"}},
         {{Op::Added, "a.prn", ""}, {Op::Modified, "b.prn", ""}}},
        {"names the filter refuses are left out, even as the new name of a rename",
         {{RawKind::Added, "x.doc"},
          {RawKind::MovedFrom, "a.prn", 3},
          {RawKind::MovedTo, "a.bak", 3}},
         {}},
    };
    // Whole lists are compared, so order and `oldName` count as well. In the last row the move
    // uses up a.prn's half before a.bak is refused, which is why no removal of a.prn appears
    // either.
    for (const auto& c : cases) EXPECT_EQ(InterpretChanges(c.raw, "*.prn"), c.reported) << c.what;
}

}  // namespace
}  // namespace colvanta
