/*
 * Drives a main window through its actions, header clicks and key presses, and checks what follows
 * in the widgets, in the core and in set.ini under the fixture's home folder. The window tests
 * share one fixture that supplies the window, the core, that folder and a scripted person whose
 * answers must be set before the action that asks. Entries put straight into the core's list
 * appear in the table after RefreshManualList. Where the start itself is tested, the window is
 * destroyed and built again over the same core, which carries the state across.
 */
#include "gui/main_window.h"

#include "common/version.h"
#include "gui/column_widths.h"
#include "gui/entry_table.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/set_watch_dialog.h"
#include "gui/tray_icon.h"
#include "gui/watch_list_view.h"
#include "gui/window_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// WindowFixture does not depend on the test framework's fixture class, so a plain TEST can also
// build one with a home path of its own, as the refused write below does.
class MainWindowTest : public ::testing::Test, public testing::WindowFixture {};

TEST_F(MainWindowTest, TitleMenusToolbarAndShortcuts) {
    EXPECT_EQ(window->windowTitle().toStdString(), kProductVersionText);
    // Captions are compared raw, with the & that marks the mnemonic. An empty shortcut is a check
    // too: the action must have none.
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {"exit", "&Exit", "Alt+F4"},
        {"selectAll", "Select All", "Ctrl+A"},
        {"check", "Check", "F5"},
        {"uncheck", "Uncheck", "F6"},
        {"delete", "Delete", "Del"},
        {"addFiles", "&Add Files", "F2"},
        {"addFolders", "Add &Folders", "F3"},
        {"convert", "Convert", "F4"},
        {"addWatch", "Add Watch", "Ctrl+F1"},
        {"editWatch", "Edit Watch", "Ctrl+F2"},
        {"startWatch", "Start Watch", "Ctrl+F5"},
        {"stopWatch", "Stop Watch", "Ctrl+F6"},
        {"minimizedTrayIcon", "Minimized as a TrayIcon when run", "Ctrl+F8"},
        {"autoRun", "Auto Run At System Startup", "Ctrl+F9"},
        {"autoStartWatch", "Auto Start Watch When Run", "Ctrl+F10"},
        {"deleteSourceFiles", "Delete Source Files After Conversion", "Ctrl+F11"},
        {"plainNumbers", "Plain Numbers and ISO Dates in .csv and .txt", ""},
        {"classicDetection", "Classic Column Detection (Two Spaces Part Columns)", ""},
        {"helpContents", "Contents", "F1"},
        {"invertSelection", "Invert Selection", ""},
        {"viewResultLog", "View result log", ""},
        {"commandLineHelp", "How to use CommandLine", ""},
    };
    for (const auto& [name, caption, shortcut] : items) {
        QAction* action = window->Action(name);
        // Stops the test at a missing action, since the next lines dereference it.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->objectName().toStdString(), name);
        EXPECT_EQ(action->text().toStdString(), caption) << name;
        EXPECT_EQ(action->shortcut().toString().toStdString(), shortcut) << name;
    }
    EXPECT_EQ(window->tabs()->tabText(0).toStdString(), "Manual Conversion");
    EXPECT_EQ(window->tabs()->tabText(1).toStdString(), "Folder Watcher");
    std::vector<std::pair<std::string, std::string>> buttons;
    // Toolbar buttons are actions apart from those of the menu: their captions carry no mnemonic,
    // "Add Files" against "&Add Files". Separators are left out, so regrouping the buttons does
    // not break the test, but changing their order does.
    for (QAction* action : window->manualToolBar()->actions()) {
        if (!action->isSeparator())
            buttons.emplace_back(action->text().toStdString(), action->toolTip().toStdString());
    }
    using Button = std::pair<std::string, std::string>;
    const std::vector<Button> expected = {
        {"Add Files", "You can add files to list"},
        {"Add Folders", "You can add files of sub-folders to list"},
        {"Convert", "Batch convert the files in list"},
        {"Check", "The files selected will be checked"},
        {"Uncheck", "The files selected will be unchecked"},
        {"Delete", "The files selected will be deleted from list"},
        {"Report Conversion Errors", "Send the conversion errors to support by e-mail"},
        {"Help", "Help"},
        {"Exit", "Exit"},
    };
    EXPECT_EQ(buttons, expected);
}

TEST_F(MainWindowTest, FormatPickerAndOptionsDriveTheCore) {
    QComboBox* picker = window->formatPicker();
    ASSERT_EQ(picker->count(), 4);
    // Shown by name; the stored value stays the format's code line.
    EXPECT_EQ(picker->itemText(0).toStdString(), "Excel workbook (.xls)");
    // The item data is the whole code line, while the text is a friendlier name, so a changed or
    // translated name leaves the stored choice alone.
    EXPECT_EQ(picker->itemData(0).toString().toStdString(), "-4143=Excel Files(*.xls)");
    EXPECT_EQ(picker->itemText(2).toStdString(), "Comma-separated values (.csv)");
    picker->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to reach the core.
    emit picker->activated(2);
    // Index 2 is the format whose code line starts with "6=", and that leading part is what the
    // core reports and the settings file receives.
    EXPECT_EQ(core->CurrentFormat().codeText, "6");
    EXPECT_THAT(ReadFileBytes(home / "set.ini"), HasSubstr("Manual Destination File Format=6\n"));
}

TEST_F(MainWindowTest, DeletingSourcesIsConfirmedAndShownWhileOn) {
    QAction* deleteSource = window->Action("deleteSourceFiles");
    const auto indicatorsShown = [this] {
        int shown = 0;
        // isHidden() asks whether the label itself was hidden. isVisible() would be false for both
        // labels here, because the window has not been shown and one label sits on the tab behind.
        for (QLabel* indicator : window->deleteIndicators()) shown += !indicator->isHidden();
        return shown;
    };
    ASSERT_EQ(window->deleteIndicators().size(), 2u);  // one in each tab's status bar
    struct Step {
        bool answer;     // to the question, when one is asked
        bool asked, on;  // what follows
    };
    // Ctrl+F11 once answered "No", once "Yes", then off again without a question.
    const Step steps[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    // The steps build on each other, starting from off. After a No the option is still off, so the
    // second trigger asks again; after the Yes it is on, so the third trigger switches it off and
    // leaves the prepared answer unused.
    for (const Step& step : steps) {
        // Cleared in each round, so the count below covers this step's trigger alone.
        person.questions.clear();
        person.answers = {step.answer};
        deleteSource->trigger();
        EXPECT_EQ(person.questions.size(), step.asked ? 1u : 0u);
        EXPECT_EQ(core->deleteSourceAfterConversion(), step.on);
        EXPECT_EQ(deleteSource->isChecked(), step.on);
        EXPECT_EQ(indicatorsShown(), step.on ? 2 : 0);
        // In the first step the setter is never reached, so the line with 0 must already be in the
        // file before any change.
        EXPECT_THAT(ReadFileBytes(home / "set.ini"),
                    HasSubstr(std::string("Delete Source File After Conversion=") +
                              (step.on ? "1" : "0") + "\n"));
    }
}

TEST_F(MainWindowTest, PlainNumbersAndClassicDetectionAreChoicesThatAreKept) {
    // The state is read through a member pointer, so one loop serves both options although one is
    // stored as 0 or 1 and the other as a word.
    struct Choice {
        const char* action;
        bool (ApplicationCore::*state)() const;
        const char* on;
        const char* off;
    };
    const Choice choices[] = {
        {"plainNumbers", &ApplicationCore::plainNumbers, "Plain Numbers In Text Files=1\n",
         "Plain Numbers In Text Files=0\n"},
        {"classicDetection", &ApplicationCore::classicDetection, "Column Detection=classic\n",
         "Column Detection=auto\n"},
    };
    for (const Choice& choice : choices) {
        QAction* action = window->Action(choice.action);
        ASSERT_TRUE(action->isCheckable()) << choice.action;
        // Both options are off at the start, so the first trigger switches on and the second
        // switches off.
        EXPECT_FALSE(action->isChecked()) << choice.action;
        action->trigger();
        EXPECT_TRUE(((*core).*choice.state)()) << choice.action;
        EXPECT_THAT(ReadFileBytes(home / "set.ini"), HasSubstr(choice.on));
        action->trigger();
        EXPECT_FALSE(((*core).*choice.state)()) << choice.action;
        EXPECT_THAT(ReadFileBytes(home / "set.ini"), HasSubstr(choice.off));
    }
    // The last trigger turned classic detection off, and the enum that goes with the bool getter
    // must have followed it back to Auto.
    EXPECT_EQ(core->detection(), ColumnDetection::Auto);
}

TEST(MainWindowOptions, RefusedWriteIsShownAndTheChoiceStays) {
    testing::WindowFixture fixture("/proc/");  // a folder nobody can write a file into
    // Said once at the start, and again by the choice that cannot be stored.
    EXPECT_THAT(fixture.person.messages, ElementsAre("Unable to write to /proc/set.ini"));
    // The setter's failure is caught in ApplyOption and becomes a second message; an exception
    // leaving the slot would end the test here.
    fixture.window->Action("createLogFile")->trigger();
    EXPECT_THAT(fixture.person.messages, ElementsAre("Unable to write to /proc/set.ini",
                                                     "Unable to write to /proc/set.ini"));
    // The action has flipped its own mark by now. The two sides agree only if the core took the
    // new value although it could not be written.
    EXPECT_EQ(fixture.window->Action("createLogFile")->isChecked(),
              fixture.core->log().createLogFile);
}

TEST_F(MainWindowTest, ManualListShowsTheCoreListAndEditsIt) {
    // Added out of order, so that sorting has something to move: b, a, c becomes a, b, c.
    for (const char* name : {"b.prn", "a.prn", "c.prn"}) {
        WriteFileBytes(home / name, "x  1\r\n");
        ASSERT_TRUE(AddListEntry(core->list(), true, home / name, "Same File Path", "", "", false,
                                 person, core->regional()));
    }
    window->RefreshManualList();
    ManualListView* view = window->manualList();
    ASSERT_EQ(view->rowCount(), 3);
    // Rows appended: the last is the only selected row, and the current one.
    EXPECT_THAT(SelectedRows(*view), ElementsAre(2));
    EXPECT_EQ(view->currentRow(), 2);
    EXPECT_EQ(view->columnCount(), 8);
    EXPECT_EQ(view->horizontalHeaderItem(5)->text().toStdString(), "Modify Time");
    EXPECT_EQ(view->horizontalHeaderItem(6)->text().toStdString(), "Layout");
    EXPECT_EQ(view->horizontalHeaderItem(7)->text().toStdString(), "Result");
    EXPECT_EQ(view->item(2, 0)->checkState(), Qt::Checked);

    // Emits what a click on the header emits, without needing a shown window. Each further click
    // on the same column turns the order round.
    emit view->horizontalHeader()->sectionClicked(0);  // ascending by source
    EXPECT_EQ(view->item(0, 0)->text().toStdString(), home / "a.prn");
    EXPECT_THAT(SelectedRows(*view), ElementsAre(2));  // c.prn stays selected where it went
    EXPECT_EQ(view->item(2, 0)->text().toStdString(), home / "c.prn");
    emit view->horizontalHeader()->sectionClicked(0);  // then descending
    EXPECT_EQ(view->item(0, 0)->text().toStdString(), home / "c.prn");
    // The third click makes the order ascending again. The steps below depend on it: row 1 is
    // b.prn and row 2 is c.prn.
    emit view->horizontalHeader()->sectionClicked(0);

    view->clearSelection();
    view->selectRow(1);
    window->Action("uncheck")->trigger();
    // The same index is used for the core's entries and for the table, so sorting has to reorder
    // the core's list as well. In the order of adding, entry 1 would be a.prn.
    EXPECT_FALSE(core->list().entries[1].Checked);
    EXPECT_EQ(view->item(1, 0)->checkState(), Qt::Unchecked);
    // Changing the item's state must reach the core without any command being run, the opposite
    // direction to the uncheck action above.
    view->item(1, 0)->setCheckState(Qt::Checked);  // a direct click on the box
    EXPECT_TRUE(core->list().entries[1].Checked);
    view->item(1, 0)->setCheckState(Qt::Unchecked);

    view->clearSelection();
    for (const int row : {1, 2}) {
        // Select adds to what is selected, so both rows stay selected after the loop. The Rows
        // flag widens one cell to its whole row.
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Deleting goes by selection and not by check mark: b.prn is unchecked and c.prn is checked,
    // and both go.
    window->Action("delete")->trigger();
    ASSERT_EQ(core->list().entries.size(), 1u);
    EXPECT_EQ(core->list().entries[0].SourcePath, home / "a.prn");
    EXPECT_EQ(view->rowCount(), 1);
    // "selected" in this text counts checked entries: a.prn is checked, while no row is selected
    // at this point.
    EXPECT_EQ(window->countsPanel()->text().toStdString(), "Total 1 files, 1 selected");

    EXPECT_THAT(SelectedRows(*view), IsEmpty());  // the selected rows are gone
    window->Action("selectAll")->trigger();
    EXPECT_THAT(SelectedRows(*view), ElementsAre(0));
    window->Action("invertSelection")->trigger();
    EXPECT_THAT(SelectedRows(*view), IsEmpty());
}

TEST_F(MainWindowTest, ColumnsShowSizesAndKeepTheWidthsDragged) {
    // Long enough that the full path cannot fit the bounded first column, which the width checks
    // below need.
    const std::string longName = std::string(120, 'n') + ".prn";
    WriteFileBytes(home / "small.prn", "x  1\r\n");
    WriteFileBytes(home / longName, "x  1\r\n");
    // Gives the file its length without writing the content. 1234567 bytes are 1.18 units of 1024
    // squared or 1.23 million, so one decimal shows 1.2 by either count.
    std::filesystem::resize_file(home / longName, 1234567);
    // The third entry is the home folder itself, which makes the row without a size.
    for (const std::string& path : {home / "small.prn", home / longName, home.path()})
        ASSERT_TRUE(AddListEntry(core->list(), true, path, "Same File Path", "*.prn", "", false,
                                 person, core->regional()));
    window->RefreshManualList();
    ManualListView* view = window->manualList();
    struct Row {
        const char* size;
        QString sizeTip;
    };
    const Row rows[] = {
        {"6 B", "6 bytes"},
        {"1.2 MB", QLocale().toString(1234567) + " bytes"},
        {"", ""},  // a folder has no size
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Bytes(view->item(row, ManualListView::kSizeColumn)->text()), rows[row].size);
        EXPECT_EQ(view->item(row, ManualListView::kSizeColumn)->toolTip(), rows[row].sizeTip);
    }
    // Sized to the content on the first fill, within bounds; the whole path in the tooltip.
    EXPECT_EQ(Bytes(view->item(1, 0)->toolTip()), home / longName);
    // The column has grown with its content, yet stays narrower than the longest path, which is
    // then elided in the middle so that its start and its file name can still be read.
    EXPECT_GT(view->columnWidth(0), 180);
    EXPECT_LT(view->columnWidth(0), view->fontMetrics().horizontalAdvance(Text(home / longName)));
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    EXPECT_TRUE(view->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);

    // A width dragged is stored, and the next window starts with it.
    view->horizontalHeader()->resizeSection(1, 333);
    // The width is not expected in the file at once, so events are processed until the key
    // appears, for at most 100 waits of 20 ms, about two seconds.
    for (int i = 0; i < 100 && ReadFileBytes(home / "set.ini").find("Manual List Columns=") ==
                                   std::string::npos;
         ++i)
        QTest::qWait(20);
    // Column 1 has a neighbour on each side, so its width must stand between two commas.
    EXPECT_THAT(ReadFileBytes(home / "set.ini"), HasSubstr(",333,"));
    // The old window goes first. Assigning directly would build the new one while the old one
    // still lived on the same core.
    window.reset();
    window = std::make_unique<MainWindow>(*core);
    EXPECT_EQ(window->manualList()->columnWidth(1), 333);
    window->RefreshManualList();  // a fill does not size columns the person set
    EXPECT_EQ(window->manualList()->columnWidth(1), 333);
}

TEST(ColumnWidths, StoredAsNumbersSeparatedByCommas) {
    EXPECT_THAT(ParseColumnWidths("220,180,96"), ElementsAre(220, 180, 96));
    // One bad part rejects the whole text: "220,x" does not yield 220. Empty parts, letters,
    // negative numbers, zero and a number as large as 1234567 are refused, and a trailing comma
    // counts as an empty part.
    for (const char* bad : {"", "220,,96", "220,x", "-5,3", "0,1", "220,", "1234567"})
        EXPECT_TRUE(ParseColumnWidths(bad).empty()) << bad;
    EXPECT_EQ(ColumnWidthsText({220, 180, 96}), "220,180,96");
}

TEST_F(MainWindowTest, StartsOnTheWatcherTabWhenThereAreWatches) {
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    core->watchList().AddWatchEntry(true, home.path(), "Same File Path", "*.prn", "", "No",
                                    "6=CSV(Comma delimited)(*.csv)");
    // The starting tab is chosen while the window is built, so a watch added to the core
    // afterwards needs a new window to show its effect.
    window.reset();
    window = std::make_unique<MainWindow>(*core);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
}

TEST_F(MainWindowTest, TabsSwitchByKeyEvenWhereAListHasTheFocus) {
    window->show();
    window->activateWindow();
    // Without an active window the lists cannot take the keyboard focus, and the keys below would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    };
    // With two tabs the keys wrap round: Ctrl+Tab leads from 1 back to 0, and the last entry steps
    // backwards from 0 to 1. Each row starts from the tab the row before ended on.
    const Key keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    for (const Key& key : keys) {
        QWidget* list = window->tabs()->currentIndex() == 0
                            ? static_cast<QWidget*>(window->manualList())
                            : static_cast<QWidget*>(window->watchList());
        list->setFocus();
        // The key goes to the list itself, because a table has its own use for Tab and the page
        // keys and could swallow them before the window sees them.
        QTest::keyClick(list, key.key, key.modifiers);
        EXPECT_EQ(window->tabs()->currentIndex(), key.tab) << key.key;
    }
}

TEST_F(MainWindowTest, AWatchAddedFromTheTrayBeforeTheWindowWasShownGetsTheFormats) {
    // Showing the window fills the dialog's lists, so the test has value only while that has not
    // happened yet.
    ASSERT_FALSE(window->isVisible());
    QComboBox* formats = window->watchDialog().destFormat();
    ASSERT_EQ(formats->count(), 4);
    EXPECT_EQ(formats->currentIndex(), window->formatPicker()->currentIndex());
    EXPECT_EQ(Bytes(formats->itemText(2)), "Comma-separated values (.csv)");
    formats->setCurrentIndex(2);
    // The dialog returns the stored code line and not the name shown in its box.
    EXPECT_EQ(window->watchDialog().GetDestFormat(), "6=CSV(Comma delimited)(*.csv)");
}

TEST_F(MainWindowTest, EditMenuLeavesTheManualListAloneOnTheWatcherTab) {
    WriteFileBytes(home / "a.prn", "x  1\r\n");
    ASSERT_TRUE(AddListEntry(core->list(), true, home / "a.prn", "Same File Path", "", "", false,
                             person, core->regional()));
    window->RefreshManualList();
    window->tabs()->setCurrentIndex(1);
    // The refresh has left the added row selected, so on the first tab this same action would
    // remove it.
    window->Action("delete")->trigger();
    EXPECT_EQ(core->list().entries.size(), 1u);
}

TEST_F(MainWindowTest, LogLinesGoToThePaneOfTheActiveTab) {
    core->log().AddResultLog("first");
    window->tabs()->setCurrentIndex(1);
    core->log().AddResultLog("second");
    // Whole texts are compared, so a line that went to both panes would fail as well. The tab that
    // counts is the one active when the line is added.
    EXPECT_EQ(window->manualLog()->toPlainText().toStdString(), "first");
    EXPECT_EQ(window->watchLog()->toPlainText().toStdString(), "second");
}

TEST_F(MainWindowTest, WithoutANotificationAreaTheWindowIsShownAndNeverHidden) {
    // The offscreen desktop has no tray: even "start in the tray" shows the window.
    core->SetMinimizedTrayIcon(true);
    window->ShowAtStart();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->tray().IsActive());
    // The hint is set even though the tray could not be activated.
    EXPECT_EQ(window->tray().Hint().toStdString(), std::string("Idle, ") + kProductVersionText);
    window->tray().Minimize();
    // Hiding to the tray is put off with a zero timer, so pending events must run before the
    // window can be said to have stayed.
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->tray().Restore();
    EXPECT_FALSE(window->isMinimized());
}

}  // namespace
}  // namespace colvanta
