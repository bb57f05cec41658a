#include "gui/set_dest_path_dialog.h"

#include "gui/qt_text.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace colvanta {

TFormSetDestPath::TFormSetDestPath(UserInterface& ui, const RegionalSettings& regional,
                                   QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setWindowTitle(Tr("Set Destination File Path"));
    controls_ = new DestinationControls(*this,
                                        {"Specified  File  Path:", /*sameTreeBox=*/false,
                                         /*typingSelectsFolder=*/true,
                                         /*folderHistory=*/false, /*helpHeight=*/153},
                                        regional);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controls_->convertGroup());
    layout->addWidget(controls_->patternGroup());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormSetDestPath::done(int result) {
    if (result == Accepted) {
        const auto errors = CheckDestinationDialog(controls_->Choice());
        for (const std::string& error : errors) ui_.ShowMessage(error, MessageKind::Error);
        if (!errors.empty()) return;
    }
    QDialog::done(result);
}

}  // namespace colvanta
