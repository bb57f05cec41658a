/*
 * Builds the folder dialog from the shared destination controls and its own source rows, and reads
 * the widgets afresh whenever the choice or its faults are asked for, so neither can be out of
 * date.
 */
#include "gui/select_folder_dialog.h"

#include "gui/qt_text.h"

#include <QComboBox>
#include <QScreen>

namespace colvanta {

AddFolderDialog::AddFolderDialog(UserInterface& ui, const RegionalSettings& regional,
                                 QWidget* parent)
    : DestinationDialog(N_("Add Sub-Folders"),
                        {N_("Specified File  Path:"), /*sameTreeBox=*/true,
                         /*typingSelectsFolder=*/false, /*folderHistory=*/true,
                         /*helpHeight=*/313, DestinationControls::Options::Enabling::Always},
                        ui, regional, parent),
      rows_(new SourceFolderRows({/*filterHistory=*/false, /*hintRow=*/true}, controls())) {
    LayOut(rows_);
}

FolderChoice AddFolderDialog::Choice() const {
    return {Bytes(sourcePath()->currentText()), Bytes(fileExt()->currentText()),
            Bytes(excludeWords()->currentText()), GetIncludeSubFolders(), GetDestinationRule()};
}

std::vector<std::string> AddFolderDialog::Faults() const {
    return CheckFolderDialog(Bytes(sourcePath()->currentText()), controls().Choice());
}

void AddFolderDialog::showEvent(QShowEvent* event) {
    // The base class handles the event first; the position and the focus are set after it.
    DestinationDialog::showEvent(event);
    CentreOnScreen(*this);
    sourcePath()->setFocus();
}

void CentreOnScreen(QWidget& dialog) {
    if (const QScreen* screen = dialog.screen()) {
        // The frame includes the title bar, so the whole window is centred, within the area that
        // panels leave free. Without a screen the dialog stays where it is.
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

}  // namespace colvanta
