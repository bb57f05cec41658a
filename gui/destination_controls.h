#pragma once

#include "batch/destination_choice.h"
#include "common/regional_settings.h"
#include "gui/folder_browser.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace colvanta {

// The destination controls the destination dialogs share: where converted files go
// ("Convert Files to:") and how they are named (the pattern box with its preview and
// its help text). They only show and edit a DestinationChoice; the rule comes from it.
class DestinationControls : public QObject {
    Q_OBJECT
  public:
    struct Options {
        const char* folderOptionCaption;  // the two dialogs spell it differently
        bool sameTreeBox;                 // "With Same Tree as Source File Path"
        bool typingSelectsFolder;         // typing a folder selects the folder option
        bool folderHistory;               // the folder box keeps what was typed
        int helpHeight;                   // the help text's designed height
        // When the folder box, its button and the same-tree tick are enabled.
        enum class Enabling {
            LastClick,         // the folder box and button follow the last click on an option
            OptionEnablesAll,  // the folder option enables all three whenever it changes
            Always,            // all enabled, whichever option is selected
        } enabling;
    };
    DestinationControls(QDialog& dialog, const Options& options, const RegionalSettings& regional);

    DestinationChoice Choice() const;
    // Shows a choice (a rule read back with LoadDestinationRule).
    void Load(const DestinationChoice& choice);
    std::string GetDestinationRule() const { return colvanta::GetDestinationRule(Choice()); }

    QGroupBox* convertGroup() const { return convertGroup_; }
    QGroupBox* patternGroup() const { return patternGroup_; }
    QRadioButton* sameFilePath() const { return sameFilePath_; }
    QRadioButton* appointedFilePath() const { return appointedFilePath_; }
    QCheckBox* sameTree() const { return sameTree_; }
    QComboBox* destPath() const { return destPath_; }
    QToolButton* browseButton() const { return browseButton_; }
    QComboBox* pattern() const { return pattern_; }
    QLabel* preview() const { return preview_; }
    QPlainTextEdit* help() const { return help_; }

    // Shows the help over the pattern box, its bottom edge on the box's top edge.
    void ShowHelp();
    void HideHelp();
    // Replaced by tests; the desktop's folder chooser otherwise.
    FolderBrowser browseForFolder = BrowseForFolder;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildConvertGroup(const Options& options);
    void BuildPatternGroup();
    void EnableFolderBox(bool on);
    void UpdatePreview();

    QDialog& dialog_;
    const RegionalSettings& regional_;
    int helpHeight_;
    QGroupBox* convertGroup_ = nullptr;
    QGroupBox* patternGroup_ = nullptr;
    QRadioButton* sameFilePath_ = nullptr;
    QRadioButton* appointedFilePath_ = nullptr;
    QCheckBox* sameTree_ = nullptr;
    QComboBox* destPath_ = nullptr;
    QToolButton* browseButton_ = nullptr;
    QComboBox* pattern_ = nullptr;
    QLabel* preview_ = nullptr;
    QPlainTextEdit* help_ = nullptr;
};

// Puts the box's text first in its list unless an item already equals it (ignoring the
// case of A to Z); the text in the box stays as it is.
void RememberComboText(QComboBox& box);
// Calls RememberComboText each time `box` receives the keyboard focus.
void KeepComboHistory(QComboBox& box);

}  // namespace colvanta
