#pragma once

#include "batch/manual_add.h"
#include "gui/destination_dialog.h"

class QComboBox;
class QRadioButton;
class QToolButton;

namespace colvanta {

// "Add Sub-Folders": a source folder with its filter, exclude words and sub-folder
// choice, and where its files go.
class TFormSelectFolder : public DestinationDialog {
    Q_OBJECT
  public:
    TFormSelectFolder(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

    bool GetIncludeSubFolders() const;
    // What the dialog hands back after OK; the filter as typed.
    FolderChoice Choice() const;
    // Each time the main window is shown: the filter list holds the file types only.
    void SetFileTypes(const std::string& fileTypes);

    QComboBox* sourcePath() const { return sourcePath_; }
    QComboBox* fileExt() const { return fileExt_; }
    QComboBox* excludeWords() const { return excludeWords_; }
    QRadioButton* yesSub() const { return yesSub_; }
    QRadioButton* noSub() const { return noSub_; }
    QToolButton* browseSource() const { return browseSource_; }

  protected:
    std::vector<std::string> Faults() const override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* BuildSourceRows();

    QComboBox* sourcePath_ = nullptr;
    QToolButton* browseSource_ = nullptr;
    QComboBox* fileExt_ = nullptr;
    QComboBox* excludeWords_ = nullptr;
    QRadioButton* noSub_ = nullptr;
    QRadioButton* yesSub_ = nullptr;
};

}  // namespace colvanta
