/*
 * Checks the destination controls as plain data, with no window: tables of cases run controls to
 * rule and rule to controls, and direct calls cover the OK checks, preview and history. The
 * loading test also feeds its result back through the rule builder, so the two directions are held
 * to each other. Expected texts are the English ones, so the tests rely on messages coming back
 * untranslated.
 */
#include "batch/destination_choice.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Initialisers follow the field order of the choice: same path, folder, same tree, pattern.
TEST(DestinationChoice, RuleFromTheControls) {
    struct Case {
        DestinationChoice choice;
        const char* rule;
    };
    const Case cases[] = {
        {{true, "/out", false, "*"}, "Same File Path"},
        {{true, "/out", true, "*"}, "Same File Path"},  // the tree tick is ignored then
        {{false, "/out", false, "*"}, "/out"},
        {{false, "/out", true, "*"}, "[With Same File Tree]/out"},
        {{false, "/out", false, "mmddyy*"}, "/out[Specified File]mmddyy*"},
        {{false, "", false, "mmddyy*"}, "[Specified File]mmddyy*"},
        {{false, "/out", false, "  *"}, "/out"},  // leading blanks removed before the test
        {{true, "", false, ""}, "Same File Path"},
        {{false, "", false, "*"}, ""},
    };
    // The rule is printed on failure, as it is what tells the cases of the loop apart.
    for (const Case& c : cases) EXPECT_EQ(GetDestinationRule(c.choice), c.rule) << c.rule;
}

TEST(DestinationChoice, LoadingARuleSetsTheControlsAndGivesItBack) {
    struct Case {
        const char* rule;
        DestinationChoice loaded;  // from controls showing {true, "/old", true, "dd*"}
        // False where the rule is incomplete: "[Specified File]mmddyy*" keeps the same-path option
        // from the shown controls, so building it again would put "Same File Path" in front.
        bool roundTrip;            // the controls give the same rule back
    };
    const Case cases[] = {
        {"Same File Path", {true, "/old", true, "*"}, true},
        {"Same File Path[Specified File]*mmddyy", {true, "/old", true, "*mmddyy"}, true},
        {"/out", {false, "/out", false, "*"}, true},
        {"[With Same File Tree]/out[Specified File]*mmddyy",
         {false, "/out", true, "*mmddyy"},
         true},
        {"[With Same File Tree]/out", {false, "/out", true, "*"}, true},
        // An empty part before the pattern leaves the option, folder and tick alone.
        {"[Specified File]mmddyy*", {true, "/old", true, "mmddyy*"}, false},
        {"", {true, "/old", true, "*"}, true},
        {"/a[Specified File]x[Specified File]y", {false, "/a", false, "x[Specified File]y"}, true},
    };
    // The folder, tick and pattern differ from the defaults, so a field that was reset instead of
    // kept shows up. "dd*" must vanish in each case, as loading replaces the pattern every time.
    const DestinationChoice shown{true, "/old", true, "dd*"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const DestinationChoice loaded = LoadDestinationRule(c.rule, shown);
        EXPECT_EQ(loaded.sameFilePath, c.loaded.sameFilePath);
        EXPECT_EQ(loaded.folder, c.loaded.folder);
        EXPECT_EQ(loaded.sameTree, c.loaded.sameTree);
        EXPECT_EQ(loaded.pattern, c.loaded.pattern);
        if (c.roundTrip) {
            const std::string again = GetDestinationRule(loaded);
            // The empty rule keeps the same-path option already shown, so it comes back as "Same
            // File Path" rather than as an empty text.
            EXPECT_EQ(again, std::string(c.rule).empty() ? "Same File Path" : c.rule);
        }
    }
}

TEST(DestinationChoice, OkIsRefusedWithTheDesignedBoxes) {
    EXPECT_THAT(CheckDestinationDialog({false, "", false, "*"}),
                ElementsAre("Destination File Path can not be empty!"));
    // The pattern alone makes a non-empty rule, which is enough for this dialog.
    EXPECT_THAT(CheckDestinationDialog({false, "", false, "mmddyy*"}), IsEmpty());
    EXPECT_THAT(CheckFolderDialog("", {false, "", false, "*"}),
                ElementsAre("Source File Path can not be empty!",
                            "Destination File Path can not be empty!"));
    // The tick without a folder leaves only the tree marker, which the folder dialogs treat as no
    // destination.
    EXPECT_THAT(CheckFolderDialog("/in", {false, "", true, "*"}),
                ElementsAre("Destination File Path can not be empty!"));
    EXPECT_THAT(CheckFolderDialog("/in", {true, "", false, "*"}), IsEmpty());
}

TEST(DestinationChoice, PreviewKeepsTheStarAndBlanks) {
    // 7 March 2024, 09:04:05.000; the last field is the weekday, 4 for Thursday.
    const LocalTime now{2024, 3, 7, 9, 4, 5, 0, 4};
    const RegionalSettings regional;
    EXPECT_EQ(PatternPreview("*", now, regional), "=the file name without file extension");
    EXPECT_EQ(PatternPreview("mmddyy*", now, regional), "=030724*");
    EXPECT_EQ(PatternPreview(" *", now, regional), "= *");
    EXPECT_EQ(DestinationPatternItems().size(), 7u);
    // Index 7 is right after the three opening lines, a blank, the heading, a blank and the column
    // titles, so it also shows that blank lines keep their entries.
    EXPECT_EQ(DestinationPatternHelp()[7], "*       means the file name without file extension.");
}

// The second call differs from the first only in case and adds nothing, so the first spelling
// survives; "new" then goes in front.
TEST(DestinationChoice, HistoryKeepsOneOfEachText) {
    std::vector<std::string> items;
    RememberInHistory(items, "old;tmp");
    RememberInHistory(items, "OLD;TMP");
    RememberInHistory(items, "new");
    EXPECT_THAT(items, ElementsAre("new", "old;tmp"));
}

}  // namespace
}  // namespace colvanta
