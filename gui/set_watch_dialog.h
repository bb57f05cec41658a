#pragma once

#include "engine/format_table.h"

#include "gui/destination_dialog.h"
#include "gui/source_folder_rows.h"
#include "watch/watch_commands.h"

class QComboBox;

namespace colvanta {

// The watch dialog: one watch entry's folder, filter, exclude words, sub-folder choice,
// destination format and destination. Created once; its controls keep what was entered.
// Traced as TFormSetWatch.
class WatchDialog : public DestinationDialog {
    Q_OBJECT
  public:
    WatchDialog(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

    // Shows the dialog captioned "Add Watch" or "Edit Watch".
    int ShowModal(const char* caption);

    // Sets the destination controls from a rule.
    void LoadDestinationRule(const std::string& rule);
    // "Yes" or "No", in the running language.
    std::string GetSubFolderText() const;
    std::string GetDestFormat() const;
    // Selects the format of this name (ignoring the case of A to Z), or none.
    void SetDestFormat(const std::string& name);
    // At start and each time the main window is shown: the file types, and the window's
    // formats (shown by name) with the same one selected.
    void FillLists(const std::string& fileTypes, const FormatTable& formats, int selected);

    // The values after OK, and an entry's values shown for editing.
    WatchValues Values() const;
    void Load(const WatchValues& values);

    SourceFolderRows& rows() const { return *rows_; }
    QComboBox* destFormat() const { return destFormat_; }

  protected:
    std::vector<std::string> Faults() const override;
    void showEvent(QShowEvent* event) override;

  private:
    SourceFolderRows* rows_;
    QComboBox* destFormat_;
};

}  // namespace colvanta
