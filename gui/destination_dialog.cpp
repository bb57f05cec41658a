#include "gui/destination_dialog.h"

#include "gui/qt_text.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace colvanta {

DestinationDialog::DestinationDialog(const char* title, const DestinationControls::Options& options,
                                     UserInterface& ui, const RegionalSettings& regional,
                                     QWidget* parent)
    : QDialog(parent), ui_(ui), controls_(new DestinationControls(*this, options, regional)) {
    setWindowTitle(Tr(title));
}

void DestinationDialog::LayOut(QWidget* ownRows) {
    auto* layout = new QVBoxLayout(this);
    if (ownRows) layout->addWidget(ownRows);
    layout->addWidget(controls_->convertGroup());
    layout->addWidget(controls_->patternGroup());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DestinationDialog::done(int result) {
    if (result == Accepted) {
        const std::vector<std::string> faults = Faults();
        for (const std::string& fault : faults) ui_.ShowMessage(fault, MessageKind::Error);
        if (!faults.empty()) return;
    }
    QDialog::done(result);
}

}  // namespace colvanta
