#pragma once

#include "gui/destination_controls.h"

#include <QWidget>

#include <string>

class QComboBox;
class QGridLayout;
class QRadioButton;
class QToolButton;

namespace colvanta {

// The rows above the destination controls in "Add Sub-Folders" and the watch dialog: the
// source folder with its browse button, the file filter, the exclude words with their
// hint, and whether sub-folders count.
class SourceFolderRows : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        bool filterHistory;  // the filter box keeps what was typed
        bool hintRow;        // the exclude words' hint shown below them as well
    };
    SourceFolderRows(const Options& options, DestinationControls& controls);

    bool IncludeSubFolders() const;
    // The filter list holds the file types only, selected.
    void SetFileTypes(const std::string& fileTypes);
    // Appends a labelled row (the watch dialog's format list).
    void AddRow(const QString& label, QWidget* field);

    QComboBox* sourcePath() const { return sourcePath_; }
    QToolButton* browseSource() const { return browseSource_; }
    QComboBox* fileFilter() const { return fileFilter_; }
    QComboBox* excludeWords() const { return excludeWords_; }
    QRadioButton* noSub() const { return noSub_; }
    QRadioButton* yesSub() const { return yesSub_; }

  private:
    QGridLayout* grid_;
    QComboBox* sourcePath_ = nullptr;
    QToolButton* browseSource_ = nullptr;
    QComboBox* fileFilter_ = nullptr;
    QComboBox* excludeWords_ = nullptr;
    QRadioButton* noSub_ = nullptr;
    QRadioButton* yesSub_ = nullptr;
};

}  // namespace colvanta
