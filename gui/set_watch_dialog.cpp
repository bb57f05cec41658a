/*
 * Builds the watch dialog from source rows and a format list set above the shared destination
 * controls, and moves its contents in and out as WatchValues. FillLists has to run before Load or
 * SetDestFormat, since a format can only be selected among the items already listed. Values reads
 * back the same controls that Load sets, so accepting an unchanged entry returns what it held.
 */
#include "gui/set_watch_dialog.h"

#include "common/path_helpers.h"
#include "common/translate.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/widget_translator.h"

#include <QComboBox>
#include <QRadioButton>

namespace colvanta {

WatchDialog::WatchDialog(UserInterface& ui, const RegionalSettings& regional, QWidget* parent)
    : DestinationDialog(
          N_("Add Watch"),
          {N_("Specified File  Path:"), /*sameTreeBox=*/true,
           /*typingSelectsFolder=*/true, /*folderHistory=*/true,
           /*helpHeight=*/313, DestinationControls::Options::Enabling::OptionEnablesAll},
          ui, regional, parent),
      rows_(new SourceFolderRows({/*filterHistory=*/true, /*hintRow=*/false}, controls())),
      destFormat_(new QComboBox) {
    rows_->AddRow(En("Destination File Format:"), destFormat_);
    LayOut(rows_);
}

int WatchDialog::ShowModal(const char* caption) {
    SetEnglishTitle(*this, caption);
    return DestinationDialog::ShowModal();
}

void WatchDialog::LoadDestinationRule(const std::string& rule) {
    // The qualifier is needed because this method hides the free function of the same name. The
    // current choice goes in too, so what a rule leaves out stays as it was: "Same File Path"
    // keeps the last folder.
    controls().Load(colvanta::LoadDestinationRule(rule, controls().Choice()));
}

std::string WatchDialog::GetSubFolderText() const {
    return rows_->noSub()->isChecked() ? WatchList::NoText() : WatchList::YesText();
}

std::string WatchDialog::GetDestFormat() const {
    // The items show the formats' names; what is stored is their display line.
    return Bytes(destFormat_->currentData().toString());
}

void WatchDialog::SetDestFormat(const std::string& name) {
    const std::string wanted = LowerCaseAscii(name);
    // The first match wins. Without one, -1 clears the selection and GetDestFormat then returns an
    // empty string.
    int found = -1;
    for (int i = 0; i < destFormat_->count() && found < 0; ++i) {
        if (LowerCaseAscii(Bytes(destFormat_->itemData(i).toString())) == wanted) found = i;
    }
    destFormat_->setCurrentIndex(found);
}

void WatchDialog::FillLists(const std::string& fileTypes, const FormatTable& formats,
                            int selected) {
    rows_->SetFileTypes(fileTypes);
    destFormat_->clear();
    for (const TFormatNode& format : formats)
        destFormat_->addItem(Text(FormatShownName(format)), Text(format.DisplayLine));
    // Selected last, because clear() drops the selection and adding items to an empty box picks
    // the first.
    destFormat_->setCurrentIndex(selected);
}

WatchValues WatchDialog::Values() const {
    return {Bytes(rows_->sourcePath()->currentText()),
            GetDestinationRule(),
            Bytes(rows_->fileFilter()->currentText()),
            Bytes(rows_->excludeWords()->currentText()),
            GetSubFolderText(),
            GetDestFormat(),
            LayoutName()};
}

// A sub-folder text other than the running language's "No" selects "Yes".
void WatchDialog::Load(const WatchValues& values) {
    rows_->sourcePath()->setEditText(Text(values.sourcePath));
    LoadDestinationRule(values.rule);
    rows_->fileFilter()->setEditText(Text(values.filter));
    rows_->excludeWords()->setEditText(Text(values.excludeWords));
    (values.subFolderText == WatchList::NoText() ? rows_->noSub() : rows_->yesSub())
        ->setChecked(true);
    SetLayoutName(values.layout);
    SetDestFormat(values.formatName);
}

std::vector<std::string> WatchDialog::Faults() const {
    // Only emptiness is checked here: a rule of the tree marker alone is accepted.
    std::vector<std::string> faults;
    if (rows_->sourcePath()->currentText().isEmpty())
        faults.push_back(Translate("Source File Path can not be empty!"));
    if (GetDestinationRule().empty())
        faults.push_back(Translate("Destination File Path can not be empty!"));
    // Both faults are gathered, so the person sees them together.
    return faults;
}

void WatchDialog::showEvent(QShowEvent* event) {
    DestinationDialog::showEvent(event);
    CentreOnScreen(*this);
    // Each showing starts at the source folder, wherever the focus was before.
    rows_->sourcePath()->setFocus();
}

}  // namespace colvanta
