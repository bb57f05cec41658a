/*
 * Drives the main window's manual commands as a person would, by triggering actions, sending drops
 * and posting clicks, then compares the core's list, the files on disk and the widgets' texts with
 * what is expected. The tests share a fixture with small reports and an already shown window.
 * Objects that answer a dialog or read the final box must exist before the command is triggered,
 * because the checks follow as soon as trigger() returns. Tests that need to look or act in the
 * middle of a run do so in person.duringRun.
 */
#include "gui/main_window.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/window_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::WriteFileBytes;

class ManualCommandsTest : public ::testing::Test, public testing::WindowFixture {
  protected:
    ManualCommandsTest() {
        std::filesystem::create_directories(home / "one");
        std::filesystem::create_directories(home / "two");
        // Each line is 9 characters plus CR LF, so a file has 2 x 11 = 22 bytes. The size column's
        // "22 B" and the progress shares below depend on this text.
        for (const char* name : {"a.prn", "b.prn", "c.prn", "d.prn"})
            WriteFileBytes(home / name, "Name  Qty\r\nPens    3\r\n");
        // It exists and can be added to the list like the others; it fails only when it is
        // converted.
        WriteFileBytes(home / "empty.prn", "");
        window->show();
    }
    // Keeps the list's order, so ElementsAre on the result checks the order as well as the
    // content.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const ManualListEntry& entry : core->list().entries) paths.push_back(entry.SourcePath);
        return paths;
    }
    // Fills the core's list without any dialog, then refreshes the view once, since the entries
    // were not added through the window. With "Same File Path" the output lands beside its source.
    // ASSERT_TRUE needs the void return type.
    void AddFiles(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            ASSERT_TRUE(AddListEntry(core->list(), true, home / name, "Same File Path", "", "",
                                     false, person, core->regional()));
        window->RefreshManualList();
    }
    // Counts each dialog shown and answers it: the folder dialog with a filter, exclude
    // words and sub-folders, the destination dialog with a folder.
    std::function<void(QDialog&)> Answers() {
        // The counters live in the fixture, so they go on counting across several answerers. The
        // folder dialog's own destination is left untouched, which is why folder entries keep the
        // rule "Same File Path".
        return [this](QDialog& dialog) {
            if (auto* folder = qobject_cast<AddFolderDialog*>(&dialog)) {
                ++folderShown_;
                folder->sourcePath()->setEditText(Text(home / "one"));
                folder->fileExt()->setEditText("*.prn;*.txt");
                folder->excludeWords()->setEditText("old");
                folder->yesSub()->setChecked(true);
            } else if (auto* destination = qobject_cast<FileDestinationDialog*>(&dialog)) {
                ++destinationShown_;
                destination->controls().destPath()->setEditText(Text(home / "out"));
            }
            dialog.accept();
        };
    }
    int folderShown_ = 0;
    int destinationShown_ = 0;
};

// The files are chosen as b, a, c to show that the list keeps the chooser's order and does not
// sort. One destination answer serves all three.
TEST_F(ManualCommandsTest, AddFilesAsksTheDestinationThenAddsEveryFile) {
    window->chooseFiles = [this](QWidget*) {
        return std::vector<std::string>{home / "b.prn", home / "a.prn", home / "c.prn"};
    };
    testing::DialogAnswerer answerer(Answers());
    window->Action("addFiles")->trigger();
    EXPECT_EQ(destinationShown_, 1);
    EXPECT_THAT(Paths(), ElementsAre(home / "b.prn", home / "a.prn", home / "c.prn"));
    const ManualListView* view = window->manualList();
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(Bytes(view->item(0, 1)->text()), home / "out");
    EXPECT_EQ(Bytes(view->item(0, 2)->text()), "");
    EXPECT_FALSE(Bytes(view->item(0, 3)->text()).empty());  // the desktop's type name
    EXPECT_EQ(Bytes(view->item(0, 4)->text()), "22 B");
    EXPECT_EQ(Bytes(view->item(0, 4)->toolTip()), "22 bytes");
    // The last added row becomes the current one and the only selected one.
    EXPECT_EQ(view->currentRow(), 2);
    EXPECT_THAT(view->selectionModel()->selectedRows(), ::testing::SizeIs(1));

    window->chooseFiles = [](QWidget*) { return std::vector<std::string>{}; };  // Cancel
    window->Action("addFiles")->trigger();
    // The answerer is still alive, so a second destination dialog would have raised this to 2: an
    // empty choice ends the command before anything is asked.
    EXPECT_EQ(destinationShown_, 1);
    EXPECT_EQ(core->list().entries.size(), 3u);
}

TEST_F(ManualCommandsTest, AddFoldersStoresTheFilterAsSeparateMasks) {
    {
        // The block ends this answerer before the cancelling one below is made.
        testing::DialogAnswerer answerer(Answers());
        window->Action("addFolders")->trigger();
    }
    EXPECT_EQ(folderShown_, 1);
    ASSERT_THAT(Paths(), ElementsAre(home / "one"));
    // The typed "*.prn;*.txt" is split at the semicolon into two masks joined by CR LF; the
    // exclude word stands between "<-" and "->".
    EXPECT_EQ(core->list().entries[0].SubFolderText, "Convert(*.prn\r\n*.txt)<-old->");
    EXPECT_EQ(core->list().entries[0].Rule, "Same File Path");

    testing::DialogAnswerer cancel([](QDialog& dialog) { dialog.reject(); });
    window->Action("addFolders")->trigger();
    EXPECT_EQ(core->list().entries.size(), 1u);
}

// The file stands between the two folders, so the expected order holds only if the entries are
// added in the order of the drop, not grouped by dialog.
TEST_F(ManualCommandsTest, ADropOfTwoFoldersAndAFileAsksEachDialogOnce) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Text(home / "one")),
                  QUrl::fromLocalFile(Text(home / "a.prn")),
                  QUrl::fromLocalFile(Text(home / "two"))});
    // In a Qt item view the viewport, not the view itself, receives the mouse and drag events.
    QWidget* target = window->manualList()->viewport();
    // As a desktop drop arrives: the list must accept the drag before it gets the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    {
        testing::DialogAnswerer answerer(Answers());
        QApplication::sendEvent(target, &drop);
    }
    EXPECT_EQ(folderShown_, 1);
    EXPECT_EQ(destinationShown_, 1);
    ASSERT_THAT(Paths(), ElementsAre(home / "one", home / "a.prn", home / "two"));
    const auto& entries = core->list().entries;
    // Dropped folders keep the filter as typed, and share every answer.
    EXPECT_EQ(entries[0].SubFolderText, "Convert(*.prn;*.txt)<-old->");
    EXPECT_EQ(entries[2].SubFolderText, entries[0].SubFolderText);
    EXPECT_EQ(entries[2].Rule, "Same File Path");
    // Only the plain file takes the destination dialog's folder; the folders' rule comes from the
    // folder dialog.
    EXPECT_EQ(entries[1].Rule, home / "out");
    EXPECT_EQ(window->manualList()->rowCount(), 3);
}

TEST_F(ManualCommandsTest, ABatchWithOneFailingFileEndsWithItsError) {
    AddFiles({"a.prn", "empty.prn", "b.prn"});
    window->formatPicker()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the person, so
    // the test emits it itself.
    emit window->formatPicker()->activated(2);  // csv
    {
        testing::RunSummaryReader summary;
        window->Action("convert")->trigger();
        EXPECT_EQ(summary.shown, 1);
        EXPECT_EQ(summary.heading, "2 files converted, 1 failed.");
        // The path appears twice: once as the name of the failed entry and once at the start of
        // the error's own text.
        EXPECT_EQ(summary.lines, (home / "empty.prn") + ": " + (home / "empty.prn") +
                                     " is empty: it holds no text to convert");
        EXPECT_EQ(summary.icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(std::filesystem::exists(home / "a.csv"));
    // b.prn comes after the empty file, so its output shows that the failure did not end the
    // batch.
    EXPECT_TRUE(std::filesystem::exists(home / "b.csv"));
    // The failure is told in the final box only, not in a message box of its own.
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_EQ(Bytes(window->statusPanel()->text()), "");
    EXPECT_THAT(Bytes(window->manualLog()->toPlainText()), HasSubstr("successfully convert"));
    EXPECT_FALSE(window->IsRunning());
    // Each row shows its result; a failure's reason is in its tooltip.
    const ManualListView* view = window->manualList();
    // Looks the item up at each call, so that it also gives the current one after the second run.
    const auto result = [view](int row) { return view->item(row, ManualListView::kResultColumn); };
    EXPECT_EQ(Bytes(result(0)->text()), "converted");
    EXPECT_FALSE(result(0)->icon().isNull());
    EXPECT_EQ(Bytes(result(1)->text()), "failed");
    EXPECT_EQ(Bytes(result(1)->toolTip()), (home / "empty.prn") + ": " + (home / "empty.prn") +
                                               " is empty: it holds no text to convert");
    EXPECT_FALSE(result(1)->icon().isNull());
    EXPECT_FALSE(view->item(1, 0)->icon().isNull());  // beside the source too
    // Three parts on separate lines: the source path, the result and the reason.
    EXPECT_EQ(Bytes(view->item(1, 0)->toolTip()),
              (home / "empty.prn") + "\nfailed\n" + (home / "empty.prn") + ": " +
                  (home / "empty.prn") + " is empty: it holds no text to convert");

    // With the failing entry unticked only a.prn and b.prn are run, so the heading changes to the
    // one for a complete run.
    core->list().entries[1].Checked = false;
    {
        testing::RunSummaryReader summary;
        window->Action("convert")->trigger();
        EXPECT_EQ(summary.heading, "OK, Convert Complete!");
        EXPECT_EQ(summary.lines, "");
        EXPECT_EQ(summary.icon, QMessageBox::Information);
    }
    EXPECT_EQ(Bytes(result(1)->text()), "");  // not converted this time
    EXPECT_TRUE(result(1)->icon().isNull());
}

// Covers both ways to have no work: an empty list, and a list whose only entry is unticked. Each
// has its own message, and the reader's count of 0 shows that no final box appeared.
TEST_F(ManualCommandsTest, NothingToConvertIsSaidAndNoRunStarts) {
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    AddFiles({"a.prn"});
    core->list().entries[0].Checked = false;
    window->Action("convert")->trigger();
    EXPECT_THAT(person.messages,
                ElementsAre("There is nothing to convert: add files or folders to the list first.",
                            "There is nothing to convert: tick the entries to convert first."));
    EXPECT_EQ(summary.shown, 0);
    EXPECT_FALSE(std::filesystem::exists(home / "a.xls"));
}

TEST_F(ManualCommandsTest, TheFinalBoxOpensTheOutputFolderOrTheLog) {
    std::filesystem::create_directories(home / "out");
    AddFiles({"a.prn"});
    // A folder path as the rule sends the output there instead of beside the source.
    core->list().entries[0].Rule = home / "out";
    std::vector<std::string> opened;
    // Records the path instead of opening it; returning true reports that the desktop opened it.
    window->openUrl = [&opened](const QUrl& url) {
        opened.push_back(Bytes(url.toLocalFile()));
        return true;
    };
    // One run for each button, the folder first, which gives the order expected in `opened`.
    for (const bool folder : {true, false}) {
        testing::RunSummaryReader summary([folder](RunSummaryBox& box) {
            return folder ? static_cast<QAbstractButton*>(box.openFolderButton())
                          : static_cast<QAbstractButton*>(box.openLogButton());
        });
        window->Action("convert")->trigger();
    }
    EXPECT_THAT(opened, ElementsAre(home / "out/", core->log().DailyLogFileName()));

    // Where the desktop opens nothing, the box says where the folder is.
    window->openUrl = [](const QUrl&) { return false; };
    testing::RunSummaryReader summary(
        [](RunSummaryBox& box) { return static_cast<QAbstractButton*>(box.openFolderButton()); });
    window->Action("convert")->trigger();
    // Exactly one message: the two runs whose opening succeeded added none.
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_THAT(person.messages[0], HasSubstr(home / "out/"));
}

TEST_F(ManualCommandsTest, ProgressCountsTheBytesOfTheWholeRun) {
    // 2,000,000 spaces and 6 more bytes; with two files of 22 bytes the run totals 2,000,050
    // bytes.
    WriteFileBytes(home / "big.prn", std::string(2000000, ' ') + "x  1\r\n");
    AddFiles({"a.prn", "big.prn", "b.prn"});
    std::map<std::string, std::pair<int, std::string>> seen;  // by status: bar and its text
    person.duringRun = [&] {
        const std::string status = Bytes(window->statusPanel()->text());
        // Keeps only the first sighting of each entry, keyed by the five characters of "(2/3)". A
        // later sample would show the bar already moved on within the big file.
        if (!status.empty() && !seen.count(status.substr(0, 5)))
            seen[status.substr(0, 5)] = {window->progressBar()->value(),
                                         Bytes(window->progressBar()->text())};
    };
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    // Must hold before the lookups below, since operator[] on a missing key would quietly add an
    // empty pair.
    ASSERT_EQ(seen.size(), 3u);
    // When the big file starts, the bar stands at the small one's share, not at a third.
    EXPECT_LT(seen["(2/3)"].first, 10);
    EXPECT_THAT(seen["(2/3)"].second, HasSubstr("1 of 3 files"));
    // The bar counts in thousandths. Before the third file 2,000,028 of 2,000,050 bytes are done,
    // which is above 990; counted by files it would stand near 667.
    EXPECT_GT(seen["(3/3)"].first, 990);
    EXPECT_THAT(seen["(3/3)"].second, HasSubstr("2 of 3 files, 2.0 MB of 2.0 MB"));
    EXPECT_EQ(window->progressBar()->value(), 0);
}

TEST_F(ManualCommandsTest, AStopClickIsAskedAboutAndRefusedCommandsWait) {
    AddFiles({"a.prn", "b.prn", "c.prn", "d.prn"});
    window->formatPicker()->setCurrentIndex(2);
    emit window->formatPicker()->activated(2);
    person.answers = {false, true};  // "No" the first time, "Yes" the second
    ManualListView* view = window->manualList();
    // Starts with nothing selected, so that the check after the run can tell whether a click also
    // selected its row.
    view->clearSelection();
    std::set<std::string> clickedDuring;
    std::vector<int> progress;
    person.duringRun = [&] {
        const std::string status = Bytes(window->statusPanel()->text());
        progress.push_back(window->progressBar()->value());
        for (const char* entry : {"(1/4)", "(2/4)"}) {
            // insert() reports false for an entry already seen, so each of the two entries gets
            // one click however often the hook is called.
            if (status.find(entry) == std::string::npos || !clickedDuring.insert(entry).second)
                continue;
            // A left click on the fourth row: a stop request, and nothing else.
            const QPoint at = view->visualRect(view->model()->index(3, 1)).center();
            // Posted, not sent: the click waits in the event queue until the run processes events,
            // as a real one would. Qt takes ownership of a posted event, so it has to be created
            // with new.
            QCoreApplication::postEvent(
                view->viewport(),
                new QMouseEvent(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            // Keyboard commands that would change the list or start a second run wait.
            window->Action("delete")->trigger();
            window->Action("convert")->trigger();
            window->AddDroppedFiles({home / "c.prn"});
        }
    };
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();

    // The "No" during the first file lets the run go on. The "Yes" during the second stops it, but
    // only after that file is finished, so b.csv exists and c.csv does not.
    EXPECT_THAT(person.questions, ElementsAre("Do you want to stop this conversion?",
                                              "Do you want to stop this conversion?"));
    EXPECT_TRUE(std::filesystem::exists(home / "a.csv"));
    EXPECT_TRUE(std::filesystem::exists(home / "b.csv"));
    EXPECT_FALSE(std::filesystem::exists(home / "c.csv"));
    EXPECT_FALSE(std::filesystem::exists(home / "d.csv"));
    // Still four entries: neither the delete command nor the dropped file changed the list during
    // the run.
    EXPECT_EQ(core->list().entries.size(), 4u);
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    // A stopped run is no complete one: the final box says how far it came.
    EXPECT_EQ(summary.heading, "2 files converted, 0 failed.");
    EXPECT_EQ(summary.lines, "stopped after 2 of 4 files");
    // The four files are equally long, so after the first 22 of 88 bytes are done, which is 250 of
    // 1000.
    EXPECT_THAT(progress, ::testing::Contains(::testing::Ge(250)));  // a quarter: by bytes
    EXPECT_EQ(window->progressBar()->value(), 0);
}

TEST_F(ManualCommandsTest, AWaitForAWriterLeavesTheWindowFreeAndAStopClickEndsIt) {
    core->SetDeleteSourceAfterConversion(true);
    AddFiles({"a.prn"});
    // Another program still writes the report: the run waits for it before deleting it.
    const int writer = open((home / "a.prn").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    person.answers = {true};
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The window's own timer goes on ticking while the run waits; after a while, a
        // click asks the run to stop.
        if (++ticks != 30) return;
        // Reached once, at the 30th tick, about 300 ms after the start. The ticks arrive only if
        // events are processed during the wait, so a blocked window would never get the click.
        ManualListView* view = window->manualList();
        const QPoint at = view->visualRect(view->model()->index(0, 1)).center();
        QCoreApplication::postEvent(
            view->viewport(),
            new QMouseEvent(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    });
    ticker.start(10);
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    // Closed only after the run has returned, so it was the stop, not the writer's leaving, that
    // ended the wait.
    close(writer);
    EXPECT_GE(ticks, 30);
    EXPECT_THAT(person.questions, ElementsAre("Do you want to stop this conversion?"));
    EXPECT_TRUE(std::filesystem::exists(home / "a.xls"));
    EXPECT_TRUE(std::filesystem::exists(home / "a.prn"));  // kept: the stop came first
    // The conversion was already done when the wait began, so the stopped entry still counts as
    // finished.
    EXPECT_EQ(summary.lines, "stopped after 1 of 1 files");
}

TEST_F(ManualCommandsTest, TheMenuBarOpensItsMenusDuringARun) {
    AddFiles({"a.prn", "b.prn", "c.prn"});
    // The click is meant to open a popup, so the window is made the active one first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QMenuBar* bar = window->menuBar();
    QString opened;
    person.duringRun = [&] {
        // Acts once, during the second of three files, when the run is surely under way and not
        // yet at its end.
        if (!opened.isEmpty() ||
            Bytes(window->statusPanel()->text()).find("(2/3)") == std::string::npos)
            return;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = menu->title();
            // Closes the popup at once, so that it does not stay open for the rest of the run.
            menu->close();
        }
    };
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    // The title still holds the "&" that marks its keyboard shortcut.
    EXPECT_EQ(Bytes(opened), "&File");
    EXPECT_TRUE(person.questions.empty());  // the click was no stop request
    EXPECT_EQ(summary.heading, "OK, Convert Complete!");
}

TEST_F(ManualCommandsTest, ClosingDuringARunStopsItThenCloses) {
    AddFiles({"a.prn", "b.prn", "c.prn"});
    bool closed = false;
    QObject::connect(window.get(), &MainWindow::closed, [&] { closed = true; });
    person.answers = {true};
    bool asked = false;
    person.duringRun = [&] {
        if (asked || Bytes(window->statusPanel()->text()).find("(1/3)") == std::string::npos)
            return;
        // Set before close(), so that a further call of the hook, even one made while close() is
        // asking its question, does not close again.
        asked = true;
        window->close();
        EXPECT_TRUE(window->isVisible());  // not while the run is inside the window
    };
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    EXPECT_THAT(person.questions, ElementsAre("Do you want to stop this conversion?"));
    EXPECT_TRUE(std::filesystem::exists(home / "a.xls"));
    // The run ends after the file in hand: a.prn is converted and b.prn is not begun.
    EXPECT_FALSE(std::filesystem::exists(home / "b.xls"));
    // By the time trigger() returns, the close held back during the run has been carried out.
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace colvanta
