/*
 * Tests the watcher tab through a real main window over a started core: actions are triggered,
 * dialogs are filled in by a timer, and the results are read from the core's list, the view, the
 * logs and the files on disk. GoogleTest builds a new fixture for each test, so the temporary
 * folder, core and window are not shared between them. Watch results reach the window through its
 * event loop, so a test that waits has to keep processing events instead of sleeping. Entries are
 * added either through the dialog or straight to the core's list, and in the second case the view
 * must be refreshed before its rows are used.
 */
#include "common/version.h"
#include "gui/entry_table.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/set_watch_dialog.h"
#include "gui/tray_icon.h"
#include "gui/watch_list_view.h"
#include "gui/window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using testing::WriteFileBytes;

// The display line, which is what an entry stores as its format; the dialog's list shows the
// format's name instead.
const char kCsv[] = "6=CSV(Comma delimited)(*.csv)";

// WindowFixture is a base and not a member, so the tests can use home, core, person and window
// directly.
class WatcherTabTest : public ::testing::Test, public testing::WindowFixture {
  protected:
    // Tab 1 is the watcher tab. It is put in front because shared actions such as "delete" and
    // "selectAll" serve the active tab.
    WatcherTabTest() {
        for (const char* folder : {"in", "b", "c", "d"})
            std::filesystem::create_directories(home / folder);
        window->show();
        window->tabs()->setCurrentIndex(1);
    }
    // Runs the event loop until `done` or `limitMs` passed.
    void RunEventsUntil(const std::function<bool()>& done, int limitMs = 30000) {
        // Reaching the limit is not reported, so callers check the outcome afterwards. A condition
        // that is always false turns this into a plain wait during which the window still works.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Adds a checked entry without starting it. It goes past the window straight into the core's
    // list, so the view is refreshed here to get its row.
    WatchEntry& IdleEntry(const std::string& folder, const std::string& rule,
                          const std::string& filter = "*.prn", const std::string& words = "") {
        WatchEntry& entry =
            core->watchList().AddWatchEntry(true, home / folder, rule, filter, words, "No", kCsv);
        window->watchList()->Refresh();
        return entry;
    }
    // Selects exactly these rows and makes the first one current. The list must not be empty, as
    // its first element is read.
    void FocusRows(std::initializer_list<int> rows) {
        WatchListView* view = window->watchList();
        view->clearSelection();
        for (const int row : rows) {
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // NoUpdate keeps the selection built above; a plain setCurrentCell would replace it.
        view->setCurrentCell(*rows.begin(), 0, QItemSelectionModel::NoUpdate);
    }
};

TEST_F(WatcherTabTest, AWatchAddedInTheDialogConvertsAFileDroppedIntoItsFolder) {
    std::vector<std::string> statuses;
    // Connected before the watch is added, so that the first "watching" is recorded too.
    QObject::connect(window.get(), &MainWindow::watchStatusShown,
                     [&](const QString& status) { statuses.push_back(Bytes(status)); });
    {
        // The answerer must exist before the trigger, which does not return until the dialog
        // closes; its timer fires inside the dialog's own event loop. The enclosing block ends it,
        // so it cannot answer a later dialog.
        testing::DialogAnswerer answerer([this](QDialog& dialog) {
            auto& watch = dynamic_cast<WatchDialog&>(dialog);
            EXPECT_EQ(Bytes(watch.windowTitle()), "Add Watch");
            watch.rows().sourcePath()->setEditText(Text(home / "in"));
            watch.SetDestFormat("6=csv(comma delimited)(*.csv)");  // the case does not matter
            dialog.accept();
        });
        window->Action("addWatch")->trigger();
    }
    ASSERT_EQ(core->watchList().size(), 1u);
    const WatchEntry& entry = core->watchList()[0];
    // The answerer set only the folder and the format, so the rule, filter and sub-folder choice
    // checked here are the dialog's defaults.
    EXPECT_EQ(entry.DestinationRule, "Same File Path");
    EXPECT_EQ(entry.FilterColumn, "*.prn;*.txt");
    EXPECT_EQ(entry.SubFolderText, "No");
    EXPECT_EQ(entry.FormatName, kCsv);
    // Column 5, the last of the six, shows the status.
    EXPECT_EQ(Bytes(window->watchList()->item(0, 5)->text()), "watching");
    EXPECT_THAT(testing::ReadFileBytes(home / "watcher.ini"), ::testing::HasSubstr(home / "in"));

    // The monitor opens the folder after its first interval.
    RunEventsUntil([&] { return false; }, 1500);
    WriteFileBytes(home / "in/may.prn", "Item  Qty\r\nPens    3\r\n");
    // The file alone is not enough to wait for: the status must also have returned to "watching",
    // or the list compared below could lack its last text.
    RunEventsUntil([&] {
        return std::filesystem::exists(home / "in/may.csv") && !statuses.empty() &&
               statuses.back() == "watching";
    });
    EXPECT_EQ(testing::ReadFileBytes(home / "in/may.csv"), "Item,Qty\r\nPens,3\r\n");
    EXPECT_THAT(statuses,
                ElementsAre("watching", "converting " + (home / "in/may.prn"), "watching"));
    EXPECT_EQ(Bytes(window->tray().Hint()), std::string("watching, ") + kProductVersionText);
    EXPECT_FALSE(window->tray().IsAnimating());
}

TEST_F(WatcherTabTest, OnlyAFailedWatchConversionIsNotifiedAndWatchLinesGoToTheirPane) {
    std::vector<std::string> notified;
    window->notify = [&notified](const QString& title, const QString& text) {
        notified.push_back(Bytes(title) + " | " + Bytes(text));
    };
    IdleEntry("in", "Same File Path");
    window->Action("startWatch")->trigger();
    // Puts the manual tab in front, so the pane checks below show that watch lines go by their
    // origin and not by the active tab.
    window->tabs()->setCurrentIndex(0);  // the person looks at the manual tab meanwhile
    RunEventsUntil([&] { return false; }, 1500);
    WriteFileBytes(home / "in/good.prn", "Item  Qty\r\nPens    3\r\n");
    WriteFileBytes(home / "in/empty.prn", "");
    // Waits for both outcomes, the converted file and the notification, so it does not matter
    // which of the two files is taken first.
    RunEventsUntil([&] {
        return std::filesystem::exists(home / "in/good.csv") && !notified.empty() &&
               core->watchList()[0].Status == "watching";
    });
    // Exactly one notification is expected, for the empty file; the good one appears in the log
    // only.
    EXPECT_THAT(notified, ElementsAre("A watched file could not be converted | " +
                                      (home / "in/empty.prn") + "\n" + (home / "in/empty.prn") +
                                      " is empty: it holds no text to convert"));
    const std::string watchPane = Bytes(window->watchLog()->toPlainText());
    EXPECT_THAT(watchPane, ::testing::HasSubstr("successfully convert " + (home / "in/good.prn")));
    EXPECT_THAT(watchPane, ::testing::HasSubstr("is empty: it holds no text to convert"));
    EXPECT_EQ(Bytes(window->manualLog()->toPlainText()), "");
}

TEST_F(WatcherTabTest, EditIsRefusedWhileTheWatchRuns) {
    IdleEntry("in", "Same File Path");
    window->Action("startWatch")->trigger();
    ASSERT_EQ(core->watchList()[0].Status, "watching");
    FocusRows({0});
    // No answerer is alive yet, so a dialog opened by mistake would wait without an answer. The
    // edit has to be refused before it opens.
    window->Action("editWatch")->trigger();
    emit window->watchList()->cellDoubleClicked(0, 0);
    const std::string mustStop =
        "Error, Before you edit this folder watcher, you must stop this folder watcher";
    // One message comes from the action and one from the double click.
    EXPECT_THAT(person.messages, ElementsAre(mustStop, mustStop));

    window->Action("stopWatch")->trigger();
    EXPECT_EQ(core->watchList()[0].Status, "idle");
    testing::DialogAnswerer answerer([](QDialog& dialog) { dialog.accept(); });
    window->Action("editWatch")->trigger();
    // Still the two earlier messages: once stopped, the entry opens for editing without a refusal.
    EXPECT_EQ(person.messages.size(), 2u);
    EXPECT_EQ(core->watchList()[0].Status, "idle");  // editing does not start it
}

TEST_F(WatcherTabTest, DeletingThreeSelectedWithOneRunning) {
    for (const char* folder : {"in", "b", "c", "d"}) IdleEntry(folder, "Same File Path");
    core->watchRuntime().StartWatchEntry(core->watchList()[2]);
    // Rows 0, 2 and 3 are "in", "c" and "d", and "c" is the one running. Only "b" may remain,
    // which also shows that removing one row does not shift the others to be removed.
    FocusRows({0, 2, 3});
    window->Action("delete")->trigger();  // the Edit menu serves the active tab
    ASSERT_EQ(core->watchList().size(), 1u);
    EXPECT_EQ(core->watchList()[0].SourcePath, home / "b");
    EXPECT_EQ(window->watchList()->rowCount(), 1);
    // Loading into a separate list shows that the deletion reached watcher.ini and not just
    // memory.
    WatchList saved;
    saved.LoadWatchList(home / "watcher.ini");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].SourcePath, home / "b");
}

TEST_F(WatcherTabTest, TheSelectionIsTheViewsAndTheCommandsTakeIt) {
    for (const char* folder : {"a", "b", "c"}) IdleEntry(folder, "Same File Path");
    WatchListView* view = window->watchList();
    EXPECT_THAT(SelectedRows(*view), ElementsAre(2));  // the entry added last, alone
    EXPECT_EQ(view->currentRow(), 2);
    // From row 2 alone, inverting three rows gives 0 and 1.
    window->Action("invertSelection")->trigger();
    EXPECT_THAT(SelectedRows(*view), ElementsAre(0, 1));
    window->Action("uncheck")->trigger();
    EXPECT_FALSE(core->watchList()[0].Checked);
    EXPECT_FALSE(core->watchList()[1].Checked);
    // Entry 2 was outside the selection and keeps the check mark IdleEntry gave it.
    EXPECT_TRUE(core->watchList()[2].Checked);
    EXPECT_THAT(SelectedRows(*view), ElementsAre(0, 1));  // a command keeps the selection
    window->Action("selectAll")->trigger();
    EXPECT_THAT(SelectedRows(*view), ElementsAre(0, 1, 2));
    window->Action("check")->trigger();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(core->watchList()[i].Checked);
}

TEST_F(WatcherTabTest, TheDialogShowsAnEntryAndGivesItsRuleBack) {
    struct Case {
        const char* rule;
        const char* filterColumn;
        bool sameFilePath;
        const char* folder;
        bool sameTree;
        const char* pattern;
        const char* filter;
        const char* words;
    };
    // The order matters, because one dialog serves all the cases. The second expects the tree box
    // ticked only because the first ticked it, and the fourth expects it clear because the third
    // cleared it. In the first, the rule splits into the tree marker, the folder "/data/out" and
    // the pattern "*mmddyy". In the second, the column "<-old->*.prn" splits into the exclude word
    // "old" and the filter "*.prn".
    const Case cases[] = {
        {"[With Same File Tree]/data/out[Specified File]*mmddyy", "*.prn", false, "/data/out", true,
         "*mmddyy", "*.prn", ""},
        // "Same File Path" leaves the folder and the tick as the last use left them.
        {"Same File Path[Specified File]*mmddyy", "<-old->*.prn", true, "", true, "*mmddyy",
         "*.prn", "old"},
        {"/data/out", "*.prn;*.txt", false, "/data/out", false, "*", "*.prn;*.txt", ""},
        {"Same File Path", "<-a;b->*.txt", true, "", false, "*", "*.txt", "a;b"},
    };
    WatchDialog& dialog = window->watchDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        WatchEntry& entry =
            core->watchList().AddWatchEntry(true, home / "in", c.rule, "", "", "Yes", kCsv);
        // Set directly, so the dialog has to take apart the stored form exactly as the case writes
        // it.
        entry.FilterColumn = c.filterColumn;
        window->watchList()->Refresh();
        // The entry just added is the last row; the earlier cases' entries stay in the list.
        FocusRows({static_cast<int>(core->watchList().size()) - 1});
        testing::DialogAnswerer answerer([&](QDialog&) {
            const DestinationControls& controls = dialog.controls();
            EXPECT_EQ(Bytes(dialog.windowTitle()), "Edit Watch");
            EXPECT_EQ(controls.sameFilePath()->isChecked(), c.sameFilePath);
            // With "Same File Path" the folder box still holds the previous case's text, so it is
            // not compared.
            if (!c.sameFilePath) {
                EXPECT_EQ(Bytes(controls.destPath()->currentText()), c.folder);
            }
            EXPECT_EQ(controls.sameTree()->isChecked(), c.sameTree);
            EXPECT_EQ(controls.sameTree()->isEnabled(), !c.sameFilePath);
            EXPECT_EQ(Bytes(controls.pattern()->currentText()), c.pattern);
            EXPECT_EQ(Bytes(dialog.rows().fileFilter()->currentText()), c.filter);
            EXPECT_EQ(Bytes(dialog.rows().excludeWords()->currentText()), c.words);
            EXPECT_TRUE(dialog.rows().yesSub()->isChecked());
            EXPECT_EQ(dialog.GetDestFormat(), kCsv);
            dialog.accept();
        });
        window->Action("editWatch")->trigger();
        // Accepting without a change must write back the same texts. In the second case the tick
        // left in the disabled tree box must not add the tree marker to the rule.
        EXPECT_EQ(entry.DestinationRule, c.rule);
        EXPECT_EQ(entry.FilterColumn, c.filterColumn);
    }
}

TEST_F(WatcherTabTest, ToolbarAndTheWatchDialogsChecks) {
    std::vector<std::string> captions;
    for (QAction* action : window->watchToolBar()->actions())
        if (!action->isSeparator()) captions.push_back(Bytes(action->text()));
    EXPECT_THAT(captions,
                ElementsAre("Add Watch", "Edit Watch", "Start Watch", "Stop Watch", "Check",
                            "Uncheck", "Delete", "Report Conversion Errors", "Help", "Exit"));
    WatchDialog& dialog = window->watchDialog();
    dialog.rows().sourcePath()->setEditText("");
    dialog.controls().appointedFilePath()->setChecked(true);
    dialog.controls().destPath()->setEditText("");
    // The pattern is not blank, yet with no folder the rule must still count as empty, as the
    // second message below shows.
    dialog.controls().pattern()->setEditText("  *");
    // Shown without ShowModal, so the test goes on at once and can call accept() itself.
    dialog.show();
    dialog.accept();
    EXPECT_THAT(person.messages, ElementsAre("Source File Path can not be empty!",
                                             "Destination File Path can not be empty!"));
    // With faults reported, accept() leaves the dialog open.
    EXPECT_TRUE(dialog.isVisible());
    dialog.SetDestFormat("no such format");
    // An unknown name deselects the format instead of keeping the previous one.
    EXPECT_EQ(dialog.GetDestFormat(), "");
    dialog.reject();
}

TEST_F(WatcherTabTest, AWatchedFileConvertsWhileTheWindowTakesItsEvents) {
    std::filesystem::create_directories(home / "big");
    WatchEntry& entry =
        core->watchList().AddWatchEntry(true, home / "big", home / "out", "*.prn", "", "No", kCsv);
    core->watchRuntime().SetTimings(std::chrono::milliseconds(0), std::chrono::seconds(5));
    ASSERT_TRUE(core->watchRuntime().StartWatchEntry(entry));
    RunEventsUntil([] { return false; }, 1500);  // the folder is watched
    // A large report, written beside and renamed in whole.
    {
        std::ofstream report(home / "big.tmp", std::ios::binary);
        const std::string line = "Apple        12      1.50     Pear      3     0.25\r\n";
        // Writes lines until 200 MiB (209,715,200 bytes) is reached, so that the conversion lasts
        // long enough for the ticks to be counted. The block closes the stream, and so flushes it,
        // before the rename.
        for (std::size_t written = 0; written < (std::size_t{200} << 20); written += line.size())
            report << line;
    }
    std::filesystem::rename(home / "big.tmp", home / "big/big.prn");
    // A timer of the window ticks while the file converts.
    int ticks = 0;
    // The ticker runs on the window's event loop, so this grows only if that loop keeps turning
    // during the conversion. Work that held the window's thread would leave it near zero.
    int ticksWhileConverting = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (core->watchRuntime().Converting()) ++ticksWhileConverting;
    });
    ticker.start(10);
    // Allows two minutes; the check after it fails if the time ran out first.
    RunEventsUntil([&] { return std::filesystem::exists(home / "out/big.csv"); }, 120000);
    EXPECT_TRUE(std::filesystem::exists(home / "out/big.csv"));
    // At one tick per 10 ms, more than 10 means the window handled events for over about a tenth
    // of a second of the conversion.
    EXPECT_GT(ticksWhileConverting, 10);
}

}  // namespace
}  // namespace colvanta
