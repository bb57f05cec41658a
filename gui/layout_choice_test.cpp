// The layout boxes of the watch and list dialogs, and the Layout columns of both lists.
#include "gui/main_window.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/set_watch_dialog.h"
#include "gui/watch_list_view.h"
#include "gui/window_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QTest>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Detection would read "A1234Apple" as one cell; the layout cuts the code off.
const char* const kReport = "CODE NAME      QTY\r\nA1234Apple     12\r\n";

// Each test starts with a shown window, one layout named "stock" and one report in the folder
// "in"; the tests refer to the layout by its file name without the extension.
class LayoutChoiceTest : public ::testing::Test, public testing::WindowFixture {
  protected:
    LayoutChoiceTest() {
        std::filesystem::create_directories(core->LayoutsFolder());
        // Breaks count characters from 1 and name where a column starts: 6 and 16 cut "A1234Apple
        // 12" into "A1234", "Apple" and "12", the cells the conversion test expects.
        WriteFileBytes(core->LayoutsFolder() + "/stock.ini", "[Layout]\nBreaks=6,16\n");
        std::filesystem::create_directories(home / "in");
        WriteFileBytes(home / "in/s.prn", kReport);
        window->show();
    }
    // Looks the layout up by the item's data, not its caption. ASSERT_GE needs a function
    // returning void and leaves only this one, so after a failure the caller goes on.
    static void Choose(QComboBox* box, const char* layout) {
        const int index = box->findData(QString::fromUtf8(layout));
        ASSERT_GE(index, 0) << layout;
        box->setCurrentIndex(index);
    }
};

TEST_F(LayoutChoiceTest, AWatchNamesItsLayoutInTheDialogAndTheList) {
    {
        // Set up before the trigger, which returns only after the dialog is answered. The cast to
        // a reference throws if some other dialog opens.
        testing::DialogAnswerer answerer([this](QDialog& dialog) {
            auto& watch = dynamic_cast<WatchDialog&>(dialog);
            watch.rows().sourcePath()->setEditText(Text(home / "in"));
            watch.SetDestFormat("6=CSV(Comma delimited)(*.csv)");
            Choose(watch.layoutBox(), "stock");
            dialog.accept();
        });
        window->Action("addWatch")->trigger();
    }
    ASSERT_EQ(core->watchList().size(), 1u);
    EXPECT_EQ(core->watchList()[0].LayoutName, "stock");
    EXPECT_EQ(Bytes(window->watchList()->item(0, 6)->text()), "stock");
    EXPECT_THAT(ReadFileBytes(home / "watcher.ini"), HasSubstr("record count3=1"));
    // Shown again for editing, the box names it.
    window->watchDialog().Load(WatchValuesOf(core->watchList()[0]));
    // Closes the circle: the name goes from the box into the stored watch and back into the box.
    EXPECT_EQ(window->watchDialog().LayoutName(), "stock");
}

TEST_F(LayoutChoiceTest, FilesAddedWithALayoutConvertByIt) {
    ASSERT_TRUE(core->SelectFormatByCode("6"));
    // Stands in for the file chooser, so addFiles goes straight on to the destination dialog.
    window->chooseFiles = [this](QWidget*) { return std::vector<std::string>{home / "in/s.prn"}; };
    {
        testing::DialogAnswerer answerer([](QDialog& dialog) {
            Choose(dynamic_cast<DestinationDialog&>(dialog).layoutBox(), "stock");
            dialog.accept();
        });
        window->Action("addFiles")->trigger();
    }
    ASSERT_EQ(core->list().entries.size(), 1u);
    EXPECT_EQ(core->list().entries[0].Layout, "stock");
    EXPECT_EQ(Bytes(window->manualList()->item(0, 6)->text()), "stock");
    testing::RunSummaryReader summary;
    window->Action("convert")->trigger();
    EXPECT_EQ(summary.heading, "OK, Convert Complete!");
    // The result lies beside its source, since the dialog was accepted with nothing but the layout
    // changed.
    EXPECT_EQ(ReadFileBytes(home / "in/s.csv"), "CODE,NAME,QTY\r\nA1234,Apple,12\r\n");
}

TEST_F(LayoutChoiceTest, CtrlLOpensTheColumnDialogOnTheFocusedEntry) {
    ASSERT_TRUE(AddListEntry(core->list(), true, home / "in/s.prn", "Same File Path", "", "", false,
                             person, core->regional()));
    window->RefreshManualList();
    std::string shown;
    {
        testing::DialogAnswerer answerer([&](QDialog& dialog) {
            shown = Bytes(dialog.windowTitle());
            dialog.reject();
        });
        window->activateWindow();
        // The shortcut needs an active window; without one the key press could open nothing, and
        // the test would fail for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The dialog opens and is rejected within this call, so its title is already known on the
        // next line.
        QTest::keyClick(window->manualList(), Qt::Key_L, Qt::ControlModifier);
    }
    EXPECT_EQ(shown, "Column Layout");
}

}  // namespace
}  // namespace colvanta
