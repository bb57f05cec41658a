/*
 * Drives the two destination dialogs through their own widgets and checks what the person would
 * see and what rule comes out. A table of inputs covers the rule text and the error boxes of OK;
 * the later tests cover which option a click or a typed folder selects, the pattern's preview and
 * help, folder browsing and the history of the editable boxes. Error boxes go to a RecordingUi, so
 * OK returns at once and its messages can be compared. Each test builds its own dialogs, because
 * the controls keep their values from one use to the next.
 */
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "testing/recording_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAreArray;

const char kEmptyDestination[] = "Destination File Path can not be empty!";
const char kEmptySource[] = "Source File Path can not be empty!";

// One input and its expected outcome. The source counts only for the folder dialog, and sameTree
// only where the dialog has that tick box.
struct DialogCase {
    const char* name;
    bool folderDialog;
    bool sameFilePath;
    const char* folder;
    bool sameTree;
    const char* pattern;
    const char* source;
    const char* rule;
    std::vector<std::string> errors;  // the boxes OK shows, in order; none: accepted
};

void Fill(DestinationControls& controls, const DialogCase& c) {
    (c.sameFilePath ? controls.sameFilePath() : controls.appointedFilePath())->setChecked(true);
    controls.destPath()->setEditText(c.folder);
    // Null in the dialog built without the same-tree box.
    if (controls.sameTree()) controls.sameTree()->setChecked(c.sameTree);
    controls.pattern()->setEditText(c.pattern);
    // Typing the folder may select its option; the case's choice is what counts.
    (c.sameFilePath ? controls.sameFilePath() : controls.appointedFilePath())->setChecked(true);
}

TEST(DestinationDialogs, RulesAndTheValidationOfOk) {
    // The rule is built in a fixed order: tree tag, folder, then "[Specified File]" with the
    // pattern. A lone star, even after blanks, adds no pattern part. An empty folder is refused
    // only when the pattern is a lone star too: "mmddyy*" alone is accepted, while the tree tick
    // alone is refused although its rule is not empty.
    const DialogCase cases[] = {
        {"same path", false, true, "", false, "*", "", "Same File Path", {}},
        {"empty folder", false, false, "", false, "*", "", "", {kEmptyDestination}},
        {"pattern only", false, false, "", false, "mmddyy*", "", "[Specified File]mmddyy*", {}},
        {"folder and pattern",
         false,
         false,
         "/out",
         false,
         "*mmddyy",
         "",
         "/out[Specified File]*mmddyy",
         {}},
        {"blanks before star", false, true, "", false, "  *", "", "Same File Path", {}},
        {"both empty", true, false, "", false, "*", "", "", {kEmptySource, kEmptyDestination}},
        {"source only missing", true, true, "", false, "*", "", "Same File Path", {kEmptySource}},
        {"tree without folder",
         true,
         false,
         "",
         true,
         "*",
         "/in",
         "[With Same File Tree]",
         {kEmptyDestination}},
        {"tree ignored on same path", true, true, "/out", true, "*", "/in", "Same File Path", {}},
        {"tree with folder and pattern",
         true,
         false,
         "/out",
         true,
         "mmddyy*",
         "/in",
         "[With Same File Tree]/out[Specified File]mmddyy*",
         {}},
        {"tree pattern only",
         true,
         false,
         "",
         true,
         "mmddyy*",
         "/in",
         "[With Same File Tree][Specified File]mmddyy*",
         {}},
    };
    RegionalSettings regional;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that messages holds this case's boxes alone.
        testing::RecordingUi ui;
        FileDestinationDialog destination(ui, regional, nullptr);
        AddFolderDialog folder(ui, regional, nullptr);
        // The two dialog classes do not convert to each other; casting one to the base gives the
        // conditional a common type.
        QDialog& dialog = c.folderDialog ? static_cast<QDialog&>(folder) : destination;
        DestinationControls& controls = c.folderDialog ? folder.controls() : destination.controls();
        folder.sourcePath()->setEditText(c.source);
        Fill(controls, c);
        EXPECT_EQ(controls.GetDestinationRule(), c.rule);
        // Shown first, since visibility is what tells a refused OK from an accepted one below.
        dialog.show();
        dialog.accept();
        EXPECT_THAT(ui.messages, ElementsAreArray(c.errors));
        EXPECT_EQ(dialog.isVisible(), !c.errors.empty());
        // A refused OK leaves the result at its initial 0, which equals QDialog::Rejected.
        EXPECT_EQ(dialog.result(), c.errors.empty() ? QDialog::Accepted : QDialog::Rejected);
        dialog.reject();  // Cancel is never checked
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(DestinationDialogs, TypingTheFolderSelectsItsOptionOnlyInSetDestinationFilePath) {
    testing::RecordingUi ui;
    RegionalSettings regional;
    FileDestinationDialog destination(ui, regional, nullptr);
    AddFolderDialog folder(ui, regional, nullptr);
    destination.controls().destPath()->setEditText("/out");
    folder.controls().destPath()->setEditText("/out");
    EXPECT_TRUE(destination.controls().appointedFilePath()->isChecked());
    EXPECT_TRUE(folder.controls().sameFilePath()->isChecked());
    // click() acts as the person does and emits clicked; setChecked would emit only toggled. The
    // tick selects the folder option, and the folder typed before then enters the rule.
    folder.controls().sameTree()->click();
    EXPECT_TRUE(folder.controls().appointedFilePath()->isChecked());
    EXPECT_EQ(folder.GetDestinationRule(), "[With Same File Tree]/out");

    // The folder box follows the last click on either option.
    destination.controls().sameFilePath()->click();
    EXPECT_FALSE(destination.controls().destPath()->isEnabled());
    destination.controls().appointedFilePath()->click();
    EXPECT_TRUE(destination.controls().browseButton()->isEnabled());

    // In "Add Sub-Folders" the folder box and its button stay enabled whatever is clicked.
    const DestinationControls& controls = folder.controls();
    // The tree box is still ticked from above, so its click here unticks it. A disabled button
    // ignores click(), so the checks after each step also show that the next click takes effect.
    for (QAbstractButton* click : std::initializer_list<QAbstractButton*>{
             controls.sameFilePath(), controls.sameTree(), controls.sameFilePath(),
             controls.appointedFilePath()}) {
        click->click();
        EXPECT_TRUE(controls.destPath()->isEnabled());
        EXPECT_TRUE(controls.browseButton()->isEnabled());
        EXPECT_TRUE(controls.sameTree()->isEnabled());
    }
}

TEST(DestinationDialogs, PreviewHelpAndBrowse) {
    testing::RecordingUi ui;
    RegionalSettings regional;
    AddFolderDialog dialog(ui, regional, nullptr);
    DestinationControls& controls = dialog.controls();
    EXPECT_EQ(Bytes(controls.preview()->text()), "=the file name without file extension");
    // Quoted text is taken literally and loses its quotes, while the star stays: 'x'* previews as
    // =x*.
    controls.pattern()->setEditText("'x'*");
    EXPECT_EQ(Bytes(controls.preview()->text()), "=x*");

    dialog.show();
    QMouseEvent overGroup(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    // Sent straight to the group, so the test does not depend on where the real pointer is.
    QApplication::sendEvent(controls.patternGroup(), &overGroup);
    ASSERT_TRUE(controls.help()->isVisible());
    // The box's own position is relative to its parent, so it is mapped to the dialog before it is
    // compared with the help's.
    const QPoint boxTop = controls.pattern()->mapTo(&dialog, QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle: a help at y 100 with height 50 has
    // bottom 149, and the box must start at 150.
    EXPECT_EQ(controls.help()->geometry().bottom() + 1, boxTop.y());
    EXPECT_EQ(controls.help()->x(), boxTop.x());
    EXPECT_THAT(Bytes(controls.help()->toPlainText()), ::testing::HasSubstr("mmmm"));
    QApplication::sendEvent(&dialog, &overGroup);  // the dialog's own background
    EXPECT_FALSE(controls.help()->isVisible());

    // The cancelled row must come second: it expects the folder chosen by the first row to be
    // still in the box.
    const std::pair<const char*, const char*> browses[] = {{"/chosen", "/chosen"},
                                                           {"", "/chosen"}};  // Cancel
    for (const auto& [answer, box] : browses) {
        std::string startedAt;
        controls.browseForFolder = [&, answer = std::string(answer)](const std::string& start,
                                                                     QWidget*) {
            startedAt = start;
            return answer;
        };
        controls.browseButton()->click();
        EXPECT_EQ(Bytes(controls.destPath()->currentText()), box);
        // The source button asks the same replaced chooser as the destination button.
        dialog.browseSource()->click();
        EXPECT_EQ(Bytes(dialog.sourcePath()->currentText()), box);
    }
    dialog.hide();
}

TEST(DestinationDialogs, EditableBoxesRememberWhatWasTypedOnce) {
    testing::RecordingUi ui;
    RegionalSettings regional;
    AddFolderDialog dialog(ui, regional, nullptr);
    QComboBox* words = dialog.excludeWords();
    QFocusEvent focusIn(QEvent::FocusIn);
    // The first "old" enters the list, the second equals it, "OLD" equals it when case is ignored,
    // and "new" goes in front, which leaves new, old.
    for (const char* typed : {"old", "old", "OLD", "new"}) {
        words->setEditText(typed);
        QApplication::sendEvent(words, &focusIn);
    }
    std::vector<std::string> items;
    for (int i = 0; i < words->count(); ++i) items.push_back(Bytes(words->itemText(i)));
    EXPECT_THAT(items, ElementsAreArray({"new", "old"}));
    EXPECT_EQ(Bytes(words->currentText()), "new");

    EXPECT_EQ(Bytes(dialog.fileExt()->currentText()), "*.prn;*.txt");
    dialog.fileExt()->setEditText("*.lst");
    // Setting the types replaces both the typed text and the list, so one item remains.
    dialog.SetFileTypes("*.prn;*.txt");
    EXPECT_EQ(dialog.fileExt()->count(), 1);
    EXPECT_EQ(Bytes(dialog.fileExt()->currentText()), "*.prn;*.txt");
    EXPECT_FALSE(dialog.GetIncludeSubFolders());
    dialog.yesSub()->setChecked(true);
    EXPECT_TRUE(dialog.GetIncludeSubFolders());
}

}  // namespace
}  // namespace colvanta
