#include "gui/main_window.h"

#include "gui/manual_list_view.h"

#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>

#include <cstdlib>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ProgramPaths paths;
        paths.executable = "/usr/bin/colvanta";
        paths.settingsFolder = paths.logFolder = home_.path() + "/";
        core_ = std::make_unique<ApplicationCore>(paths, RegionalSettings{}, ui_,
                                                  std::vector<std::string>{});
        core_->Startup();
        window_ = std::make_unique<TFormMain>(*core_);
    }
    ~MainWindowTest() override {
        window_.reset();
        unsetenv("XDG_CONFIG_HOME");
    }
    testing::TempFolder home_;
    testing::RecordingUi ui_;
    std::unique_ptr<ApplicationCore> core_;
    std::unique_ptr<TFormMain> window_;
};

TEST_F(MainWindowTest, TitleMenusAndShortcuts) {
    EXPECT_EQ(window_->windowTitle().toStdString(), "Colvanta 2.0 Build130830");
    const std::pair<const char*, const char*> items[] = {
        {"&Exit", "Alt+F4"},
        {"Select All", "Ctrl+A"},
        {"Check", "F5"},
        {"Uncheck", "F6"},
        {"Delete", "Del"},
        {"&Add Files", "F2"},
        {"Add &Folders", "F3"},
        {"Convert", "F4"},
        {"Add Watch", "Ctrl+F1"},
        {"Edit Watch", "Ctrl+F2"},
        {"Start Watch", "Ctrl+F5"},
        {"Stop Watch", "Ctrl+F6"},
        {"Minimized as a TrayIcon when run", "Ctrl+F8"},
        {"Auto Run At System Startup", "Ctrl+F9"},
        {"Auto Start Watch When Run", "Ctrl+F10"},
        {"Delete Source Files After Conversion", "Ctrl+F11"},
        {"Contents", "F1"},
        {"Invert Selection", ""},
        {"View result log", ""},
        {"How to use CommandLine", ""},
    };
    for (const auto& [caption, shortcut] : items) {
        QAction* action = window_->Action(caption);
        ASSERT_NE(action, nullptr) << caption;
        EXPECT_EQ(action->shortcut().toString().toStdString(), shortcut) << caption;
    }
    EXPECT_EQ(window_->tabs()->tabText(0).toStdString(), "Manual Conversion");
    EXPECT_EQ(window_->tabs()->tabText(1).toStdString(), "Folder Watcher");
}

TEST_F(MainWindowTest, FormatPickerAndOptionsDriveTheCore) {
    QComboBox* picker = window_->formatPicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0).toStdString(), "-4143=Excel Files(*.xls)");
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_EQ(core_->CurrentFormat().codeText, "6");

    QAction* deleteSource = window_->Action("Delete Source Files After Conversion");
    EXPECT_FALSE(deleteSource->isChecked());
    deleteSource->trigger();
    EXPECT_TRUE(core_->deleteSourceAfterConversion);
    EXPECT_THAT(testing::ReadFileBytes(home_ / "set.ini"),
                HasSubstr("Delete Source File After Conversion=1\n"));
    EXPECT_THAT(testing::ReadFileBytes(home_ / "set.ini"),
                HasSubstr("Manual Destination File Format=6\n"));
}

TEST_F(MainWindowTest, ManualListShowsTheCoreListAndEditsIt) {
    for (const char* name : {"b.prn", "a.prn", "c.prn"}) {
        testing::WriteFileBytes(home_ / name, "x  1\r\n");
        ASSERT_TRUE(AddListEntry(core_->list(), true, home_ / name, "Same File Path", "", "", false,
                                 ui_, core_->regional()));
    }
    window_->RefreshManualList();
    ManualListView* view = window_->manualList();
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->columnCount(), 6);
    EXPECT_EQ(view->horizontalHeaderItem(5)->text().toStdString(), "Modify Time");
    EXPECT_EQ(view->item(2, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(view->item(0, 3)->text().toStdString(), "PRN File");

    emit view->horizontalHeader()->sectionClicked(0);  // ascending by source
    EXPECT_EQ(view->item(0, 0)->text().toStdString(), home_ / "a.prn");

    view->clearSelection();
    view->selectRow(1);
    window_->Action("Uncheck")->trigger();
    EXPECT_FALSE(core_->list().entries[1].Checked);
    view->selectRow(2);
    window_->Action("Delete")->trigger();
    ASSERT_EQ(core_->list().entries.size(), 2u);
    EXPECT_EQ(core_->list().entries[0].SourcePath, home_ / "a.prn");
    const auto panels = window_->statusBar()->findChildren<QLabel*>();
    ASSERT_FALSE(panels.empty());
    EXPECT_EQ(panels[0]->text().toStdString(), "Total 2 files, 1 selected");
}

TEST_F(MainWindowTest, LogLinesGoToThePaneOfTheActiveTab) {
    core_->log().AddResultLog("first");
    window_->tabs()->setCurrentIndex(1);
    core_->log().AddResultLog("second");
    const auto panes = window_->findChildren<QPlainTextEdit*>();
    ASSERT_EQ(panes.size(), 2);
    EXPECT_EQ(panes[0]->toPlainText().toStdString(), "first");
    EXPECT_EQ(panes[1]->toPlainText().toStdString(), "second");
}

}  // namespace
}  // namespace colvanta
