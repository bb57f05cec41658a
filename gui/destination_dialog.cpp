/*
 * Builds the frame around the shared destination controls: a subclass hands its own rows to
 * LayOut, which stacks them above the two groups, the report layout row and the buttons. The
 * constructor creates the controls but not the layout box, so LayOut must run before a layout name
 * is read or set. Showing the dialog refills the layout list and translates the texts again. OK
 * reaches done through accept, and the subclass's Faults decides there whether the dialog closes.
 */
#include "gui/destination_dialog.h"

#include "gui/qt_text.h"
#include "gui/widget_translator.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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
    // The report layout, and the column dialog to make or change one.
    auto* layoutRow = new QHBoxLayout;
    auto* layoutLabel = new QLabel(En("Report &layout:"));
    layoutBox_ = new QComboBox;
    layoutBox_->setObjectName("layoutBox");
    layoutBox_->setMinimumContentsLength(16);
    layoutLabel->setBuddy(layoutBox_);
    columnLayoutButton_ = new QPushButton(En("Column Layout"));
    columnLayoutButton_->setObjectName("columnLayoutButton");
    connect(columnLayoutButton_, &QPushButton::clicked, this, [this] {
        if (!openColumnLayout) return;
        const std::string chosen = openColumnLayout(LayoutName());
        // An empty answer keeps the present selection, but the list is still filled again.
        FillLayouts(chosen.empty() ? LayoutName() : chosen);
    });
    layoutRow->addWidget(layoutLabel);
    layoutRow->addWidget(layoutBox_, 1);
    layoutRow->addWidget(columnLayoutButton_);
    layout->addLayout(layoutRow);
    FillLayouts({});
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(En("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(En("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog keeps to its size hint, so it adapts when the layout button is shown or hidden
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TranslateWidgetTree(*this);
}

std::string DestinationDialog::LayoutName() const {
    // Reads the item's data, not its text: the first item shows a translated phrase but carries an
    // empty name.
    return Bytes(layoutBox_->currentData().toString());
}

void DestinationDialog::SetLayoutName(const std::string& name) {
    FillLayouts(name);
}

void DestinationDialog::FillLayouts(const std::string& selected) {
    layoutBox_->clear();
    layoutBox_->addItem(Tr("(the one its file name chooses)"), QString());
    std::vector<std::string> names = layoutNames();
    // A layout an entry names stays shown even when its file is gone.
    if (!selected.empty() && std::find(names.begin(), names.end(), selected) == names.end())
        names.push_back(selected);
    for (const std::string& name : names) layoutBox_->addItem(Text(name), Text(name));
    // findData gives -1 when nothing matches, which max turns into row 0, the file name's own
    // choice.
    layoutBox_->setCurrentIndex(std::max(0, layoutBox_->findData(Text(selected))));
    columnLayoutButton_->setVisible(static_cast<bool>(openColumnLayout));
}

void DestinationDialog::showEvent(QShowEvent* event) {
    FillLayouts(LayoutName());   // layouts may have been saved since the last use
    TranslateWidgetTree(*this);  // the language may have changed since the last use
    QDialog::showEvent(event);
}

void DestinationDialog::done(int result) {
    if (result == Accepted) {
        // Only an accepting close is checked; Cancel passes straight on. Returning before
        // QDialog::done leaves the dialog open with its result unchanged.
        const std::vector<std::string> faults = Faults();
        for (const std::string& fault : faults) ui_.ShowMessage(fault, MessageKind::Error);
        if (!faults.empty()) return;
    }
    QDialog::done(result);
}

}  // namespace colvanta
