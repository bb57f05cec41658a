/*
 * Builds a grid of labels, fields and a browse button that two dialogs combine with their
 * destination controls. Three fixed rows come first; AddRow() appends the others below them, here
 * the hint and the sub-folder choice, later the watch dialog's format list. The dialogs then read
 * and write the widgets through the accessors.
 */
#include "gui/source_folder_rows.h"

#include "batch/manual_list.h"
#include "gui/qt_text.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace colvanta {
namespace {

// NoInsert keeps Enter from adding the typed text to the list; keeping entries is left to
// KeepComboHistory().
QComboBox* EditableBox(bool history) {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 45);
    if (history) KeepComboHistory(*box);
    return box;
}

}  // namespace

SourceFolderRows::SourceFolderRows(const Options& options, DestinationControls& controls)
    : grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setColumnStretch(1, 1);

    sourcePath_ = EditableBox(/*history=*/true);
    browseSource_ = new QToolButton;
    browseSource_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The lambda holds a reference to controls, which must therefore outlive the button's clicks.
    // window() is asked at the click, when the rows already sit in their dialog. An empty result
    // leaves the typed path alone.
    connect(browseSource_, &QToolButton::clicked, this, [this, &controls] {
        QWidget* dialog = window();
        const std::string chosen =
            controls.browseForFolder(Bytes(sourcePath_->currentText()), dialog);
        if (!chosen.empty()) sourcePath_->setEditText(Text(chosen));
        dialog->activateWindow();
    });
    grid_->addWidget(new QLabel(En("Source File Path:")), 0, 0);
    grid_->addWidget(sourcePath_, 0, 1);
    grid_->addWidget(browseSource_, 0, 2);

    fileFilter_ = EditableBox(options.filterHistory);
    SetFileTypes(kSourceFileTypes);
    grid_->addWidget(new QLabel(En("Source File Filters:")), 1, 0);
    grid_->addWidget(fileFilter_, 1, 1);

    const QString wildcards =
        En("supports wildcards (just * and ?), for example *_?_*.xls matches test_2_sdsd.xls");
    const QString hint =
        En("use ; to separate several words, for example this;test") + '\n' + wildcards;
    excludeWords_ = EditableBox(/*history=*/true);
    excludeWords_->setToolTip(hint);
    auto* excludeLabel = new QLabel(En("Exclude Words In File Name Or File Path:"));
    excludeLabel->setToolTip(hint);
    grid_->addWidget(excludeLabel, 2, 0);
    grid_->addWidget(excludeWords_, 2, 1);
    if (options.hintRow) {
        AddRow(QString(),
               new QLabel(En("Hint: use ; to separate several words, for example this;test") +
                          '\n' + wildcards));
    }

    auto* choice = new QWidget;
    auto* row = new QHBoxLayout(choice);
    row->setContentsMargins(0, 0, 0, 0);
    // The layout gives both buttons the same parent, which makes them exclusive, so
    // IncludeSubFolders() needs to look at only one of them.
    noSub_ = new QRadioButton(En("No"));
    noSub_->setChecked(true);
    yesSub_ = new QRadioButton(En("Yes"));
    row->addWidget(noSub_);
    row->addWidget(yesSub_);
    row->addStretch();
    AddRow(En("Include Sub-folder:"), choice);
}

void SourceFolderRows::AddRow(const QString& label, QWidget* field) {
    // rowCount() is the next free row: after rows 0 to 2 the first call fills row 3. Without the
    // hint, the sub-folder choice takes row 3 and the watch dialog's format list row 4.
    const int row = grid_->rowCount();
    if (!label.isEmpty()) grid_->addWidget(new QLabel(label), row, 0);
    grid_->addWidget(field, row, 1);
}

bool SourceFolderRows::IncludeSubFolders() const {
    return !noSub_->isChecked();
}

// Clearing also empties the edit field, so a filter typed earlier is replaced by the file types.
void SourceFolderRows::SetFileTypes(const std::string& fileTypes) {
    fileFilter_->clear();
    fileFilter_->addItem(Text(fileTypes));
    fileFilter_->setCurrentIndex(0);
}

}  // namespace colvanta
