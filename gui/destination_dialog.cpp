#include "gui/destination_dialog.h"

#include "gui/qt_text.h"
#include "gui/widget_translator.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace colvanta {

DestinationDialog::DestinationDialog(const char* title, const DestinationControls::Options& options,
                                     UserInterface& ui, const RegionalSettings& regional,
                                     QWidget* parent)
    : QDialog(parent), ui_(ui), controls_(new DestinationControls(*this, options, regional)) {
    setWindowTitle(En(title));
}

void DestinationDialog::LayOut(QWidget* ownRows) {
    auto* layout = new QVBoxLayout(this);
    if (ownRows) layout->addWidget(ownRows);
    layout->addWidget(controls_->convertGroup());
    layout->addWidget(controls_->patternGroup());
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(En("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(En("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TranslateWidgetTree(*this);
}

void DestinationDialog::showEvent(QShowEvent* event) {
    TranslateWidgetTree(*this);  // the language may have changed since the last use
    QDialog::showEvent(event);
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
