#pragma once

#include "batch/manual_add.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "gui/destination_controls.h"

#include <QDialog>

class QComboBox;
class QRadioButton;
class QToolButton;

namespace colvanta {

// "Add Sub-Folders": a source folder with its filter, exclude words and sub-folder
// choice, and where its files go. Created once; the controls keep their values.
class TFormSelectFolder : public QDialog {
    Q_OBJECT
  public:
    TFormSelectFolder(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

    int ShowModal() { return exec(); }
    bool GetIncludeSubFolders() const;
    std::string GetDestinationRule() const { return controls_->GetDestinationRule(); }
    // What the dialog hands back after OK; the filter as typed.
    FolderChoice Choice() const;
    // Each time the main window is shown: the filter list holds the file types only.
    void SetFileTypes(const std::string& fileTypes);

    DestinationControls& controls() const { return *controls_; }
    QComboBox* sourcePath() const { return sourcePath_; }
    QComboBox* fileExt() const { return fileExt_; }
    QComboBox* excludeWords() const { return excludeWords_; }
    QRadioButton* yesSub() const { return yesSub_; }
    QRadioButton* noSub() const { return noSub_; }
    QToolButton* browseSource() const { return browseSource_; }

    // OK is refused, with one box per fault, while the source or the rule is missing.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* BuildSourceRows();

    UserInterface& ui_;
    DestinationControls* controls_;
    QComboBox* sourcePath_ = nullptr;
    QToolButton* browseSource_ = nullptr;
    QComboBox* fileExt_ = nullptr;
    QComboBox* excludeWords_ = nullptr;
    QRadioButton* noSub_ = nullptr;
    QRadioButton* yesSub_ = nullptr;
};

}  // namespace colvanta
