#include "gui/select_folder_dialog.h"

#include "gui/qt_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace colvanta {
namespace {

QComboBox* EditableBox() {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(360);
    return box;
}

}  // namespace

TFormSelectFolder::TFormSelectFolder(UserInterface& ui, const RegionalSettings& regional,
                                     QWidget* parent)
    : DestinationDialog("Add Sub-Folders",
                        {"Specified File  Path:", /*sameTreeBox=*/true,
                         /*typingSelectsFolder=*/false, /*folderHistory=*/true,
                         /*helpHeight=*/313},
                        ui, regional, parent) {
    LayOut(BuildSourceRows());
}

QWidget* TFormSelectFolder::BuildSourceRows() {
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);

    sourcePath_ = EditableBox();
    KeepComboHistory(*sourcePath_);
    browseSource_ = new QToolButton;
    browseSource_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(browseSource_, &QToolButton::clicked, this, [this] {
        const std::string chosen =
            controls().browseForFolder(Bytes(sourcePath_->currentText()), this);
        if (!chosen.empty()) sourcePath_->setEditText(Text(chosen));
        activateWindow();
    });
    grid->addWidget(new QLabel(Tr("Source File Path:")), 0, 0);
    grid->addWidget(sourcePath_, 0, 1);
    grid->addWidget(browseSource_, 0, 2);

    fileExt_ = EditableBox();
    SetFileTypes("*.prn;*.txt");
    grid->addWidget(new QLabel(Tr("Source File Filters:")), 1, 0);
    grid->addWidget(fileExt_, 1, 1);

    // The exclude words' hint, shown on the box and again below it.
    const QString wildcards =
        Tr("supports wildcards (just * and ?), for example *_?_*.xls matchs test_2_sdsd.xls");
    const QString hint =
        Tr("use ; as multi words's delmited char, for example this;test") + '\n' + wildcards;
    excludeWords_ = EditableBox();
    KeepComboHistory(*excludeWords_);
    excludeWords_->setToolTip(hint);
    auto* excludeLabel = new QLabel(Tr("Exclude Words In File Name Or File Path:"));
    excludeLabel->setToolTip(hint);
    grid->addWidget(excludeLabel, 2, 0);
    grid->addWidget(excludeWords_, 2, 1);
    grid->addWidget(
        new QLabel(Tr("Hint: use ; as multi words's delmited char, for example this;test") + '\n' +
                   wildcards),
        3, 1);

    auto* subRow = new QHBoxLayout;
    noSub_ = new QRadioButton(Tr("No"));
    noSub_->setChecked(true);
    yesSub_ = new QRadioButton(Tr("Yes"));
    subRow->addWidget(noSub_);
    subRow->addWidget(yesSub_);
    subRow->addStretch();
    grid->addWidget(new QLabel(Tr("Include Sub-folder:")), 4, 0);
    grid->addLayout(subRow, 4, 1);
    return rows;
}

bool TFormSelectFolder::GetIncludeSubFolders() const {
    return !noSub_->isChecked();
}

FolderChoice TFormSelectFolder::Choice() const {
    return {Bytes(sourcePath_->currentText()), Bytes(fileExt_->currentText()),
            Bytes(excludeWords_->currentText()), GetIncludeSubFolders(), GetDestinationRule()};
}

void TFormSelectFolder::SetFileTypes(const std::string& fileTypes) {
    fileExt_->clear();
    fileExt_->addItem(Text(fileTypes));
    fileExt_->setCurrentIndex(0);
}

std::vector<std::string> TFormSelectFolder::Faults() const {
    return CheckFolderDialog(Bytes(sourcePath_->currentText()), controls().Choice());
}

void TFormSelectFolder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    sourcePath_->setFocus();
}

}  // namespace colvanta
