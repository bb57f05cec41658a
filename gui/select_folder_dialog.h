#pragma once

#include "batch/manual_add.h"
#include "gui/destination_dialog.h"
#include "gui/source_folder_rows.h"

namespace colvanta {

// "Add Sub-Folders": a source folder with its filter, exclude words and sub-folder
// choice, and where its files go. Traced as TFormSelectFolder.
class AddFolderDialog : public DestinationDialog {
    Q_OBJECT
  public:
    AddFolderDialog(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

    bool GetIncludeSubFolders() const { return rows_->IncludeSubFolders(); }
    // What the dialog hands back after OK; the filter as typed.
    FolderChoice Choice() const;
    // Each time the main window is shown: the filter list holds the file types only.
    void SetFileTypes(const std::string& fileTypes) { rows_->SetFileTypes(fileTypes); }

    QComboBox* sourcePath() const { return rows_->sourcePath(); }
    QComboBox* fileExt() const { return rows_->fileFilter(); }
    QComboBox* excludeWords() const { return rows_->excludeWords(); }
    QRadioButton* yesSub() const { return rows_->yesSub(); }
    QRadioButton* noSub() const { return rows_->noSub(); }
    QToolButton* browseSource() const { return rows_->browseSource(); }

  protected:
    std::vector<std::string> Faults() const override;
    void showEvent(QShowEvent* event) override;

  private:
    SourceFolderRows* rows_;
};

// Puts a dialog in the middle of its screen.
void CentreOnScreen(QWidget& dialog);

}  // namespace colvanta
