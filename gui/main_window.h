#pragma once

#include "shell/application_core.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QUrl;

namespace colvanta {

class IdleDrain;
class ManualListView;
class StopClickFilter;
class AddFolderDialog;
class FileDestinationDialog;
class WatchDialog;
class TrayIcon;
class WatchListView;

// The English name of a language code ("de" German, "pt_BR" Portuguese (Brazil)) in the
// current language; empty for a code that names no language.
std::string LanguageName(const std::string& code);

// The main window: it shows the application core and drives it; no conversion, list or
// settings logic lives here. Traced as TFormMain.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(ApplicationCore& core, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The menu action with this object name ("addFiles"), whatever the language; for
    // the keyboard and for tests.
    QAction* Action(const std::string& name) const;
    QComboBox* formatPicker() const { return formatPicker_; }
    QTabWidget* tabs() const { return tabs_; }
    ManualListView* manualList() const { return manualList_; }
    QToolBar* manualToolBar() const { return manualToolBar_; }
    QLabel* countsPanel() const { return countsPanel_; }
    QLabel* statusPanel() const { return statusPanel_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPlainTextEdit* manualLog() const { return manualLog_; }
    QPlainTextEdit* watchLog() const { return watchLog_; }
    FileDestinationDialog& destinationDialog() const { return *destinationDialog_; }
    AddFolderDialog& folderDialog() const { return *folderDialog_; }
    WatchDialog& watchDialog() const { return *watchDialog_; }
    WatchListView* watchList() const { return watchList_; }
    QToolBar* watchToolBar() const { return watchToolBar_; }
    TrayIcon& tray() const { return *tray_; }
    bool IsRunning() const { return stopFilter_ != nullptr; }
    // Closes the window for a signal that ends the program: a run stops first, without
    // the question a click asks.
    void CloseWithoutQuestion();

    // Shows the list again (after the core changed it).
    void RefreshManualList();
    // The first status panel: "Total %d files, %d selected".
    void UpdateListCounts();

    // The manual commands.
    void AddFilesCommand();
    void AddFoldersCommand();
    // Adds the files and folders of one drop; ignored while a batch runs.
    void AddDroppedFiles(const std::vector<std::string>& paths);
    void ToolButtonConvertClick();
    // "Column Layout": how the focused entry's report is cut, and the layout it follows.
    void ColumnLayoutCommand();
    // The report the column dialog opens for the focused entry: its file, or the first
    // report its folder holds; empty when there is none.
    std::string FocusedEntryReport() const;
    // The column dialog over `report` (asked for when empty), starting from the layout
    // named; the layout last opened or saved there, or empty.
    std::string OpenColumnLayout(std::string report, const std::string& layout);
    // The dialogs' layout boxes and column buttons.
    void ConnectLayoutChoices();
    // Entries added from `firstNew` on follow the layout their dialog's box names.
    void FollowChosenLayouts(std::size_t firstNew);
    // Check, Uncheck and Delete on the manual list's selection, with the counts.
    void CheckCommand();
    void UncheckCommand();
    void DeleteCommand();
    void SelectAllCommand();
    void InvertSelectionCommand();

    // The watch commands: each ends by writing the watch list file.
    void AddWatchCommand();
    void EditWatchCommand();
    void StartWatchCommand();
    void StopWatchCommand();
    void WatchCheckCommand();
    void WatchUncheckCommand();
    void WatchDeleteCommand();
    void WatchSelectAllCommand();
    void WatchInvertSelectionCommand();

    // Switches the interface to a language code, checks its item and stores the choice;
    // the window's texts change at once, the dialogs' when next shown.
    void SetLanguage(const std::string& code);
    QMenu* languageMenu() const { return languageMenu_; }

    // The Help menu and the support e-mail.
    void SendErrorReport();
    void HelpContents();
    void CommandLineHelp();
    void LicenseAgreement();
    void ProductHomePage();
    void About();

    // "Delete Source Files After Conversion": switching it on asks first; the status bars
    // show while it is on.
    void SetDeleteSourceFiles(bool on);
    const std::vector<QLabel*>& deleteIndicators() const { return deleteIndicators_; }

    // Start-up's last step: the tray icon and whether the window is shown.
    void ShowAtStart();

    // Asks for the files of "Add Files"; replaced by tests.
    std::function<std::vector<std::string>(QWidget*)> chooseFiles;
    // Hands a file, a folder or an address to the desktop; replaced by tests.
    std::function<bool(const QUrl&)> openUrl;
    // A desktop notification (a failed watch conversion); replaced by tests.
    std::function<void(const QString& title, const QString& text)> notify;
    // Opens it on the desktop or, where no program takes it, says where it is.
    bool OpenOnDesktop(const QUrl& url);

  signals:
    // The window was closed: the program ends.
    void closed();
    // A watch entry's Status changed (after the window showed it).
    void watchStatusShown(const QString& status);
    // A run of the list showed its next status text; the run waits until this returns.
    void runStatusShown();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // A menu action named `name` (its object name, fixed) showing `caption` (translated).
    QAction* AddAction(QMenu* menu, const char* name, const char* caption,
                       const char* shortcut = nullptr);
    void ResizeToFitToolBars();
    void BuildMenus();
    void BuildEditMenu();
    void BuildOptionMenu(QMenu* menu);
    // "English" and one item per catalogue folder of a known language; hidden when
    // English is all there is.
    void BuildLanguageMenu();
    void BuildManualTab();
    struct ToolButton {
        const char* caption = nullptr;  // none: a separator
        const char* hint = nullptr;
        void (MainWindow::*command)() = nullptr;
        const char* themeIcon = nullptr;  // the desktop theme's icon name
        int styleIcon = 0;                // else this QStyle::StandardPixmap
    };
    // Each tool button's action is named after its English caption: "Report Conversion
    // Errors" is "reportConversionErrors" in every language.
    QToolBar* MakeToolBar(const std::vector<ToolButton>& buttons);
    QToolBar* BuildManualToolBar();
    void CloseCommand() { close(); }
    void BuildWatcherTab();
    QToolBar* BuildWatchToolBar();
    // The tray's hint and animation follow the entries' Status in a windowed run.
    void ShowWatchStatus(WatchEntry& entry);
    // Runs a command on the watch list with the view's selection, then shows the list.
    using Rows = std::vector<std::size_t>;  // rows selected in a list view, ascending
    // Runs a command on the watch list (given the rows selected in its view), then shows
    // the list again.
    void OnWatchList(const std::function<void(WatchCommands&, const Rows&)>& command);
    // A "Conversion Logs" group with its pane and its "Clear Logs" button.
    QWidget* MakeLogPane(QPlainTextEdit*& pane);
    // Runs an option's setter; a refused write is shown, the check mark stays as clicked.
    void ApplyOption(void (ApplicationCore::*setter)(bool), bool on);
    void SelectManualFormat(int index);
    // The picker's items: each format's name in the current language.
    void FillFormatPicker();
    // The dialogs' filter and format lists: at start (a watch may be added from the tray
    // before the window was ever shown) and whenever the window is shown.
    void FillDialogLists();
    void ShowLogLine(const std::string& line);
    void ShowDeleteSourceState();
    // A status bar's mark that sources are deleted after conversion.
    QLabel* MakeDeleteIndicator();
    // The box at the end of a run, and what its buttons open.
    void ShowRunSummary(const RunSummary& summary, const std::string& outputFolder);
    // Runs an Edit command on the manual list with the view's selection.
    // Runs a command on the rows selected in the manual list, then shows the list again.
    void OnManualList(const std::function<void(ManualList&, const Rows&)>& command);
    // Keyboard commands that would change the list or start a second run are refused
    // while a batch runs.
    bool RefusedDuringRun() const;

    ApplicationCore& core_;
    std::map<std::string, QAction*> actions_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* formatPicker_ = nullptr;
    QToolBar* manualToolBar_ = nullptr;
    QPlainTextEdit* manualLog_ = nullptr;
    ManualListView* manualList_ = nullptr;
    QLabel* countsPanel_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPlainTextEdit* watchLog_ = nullptr;
    QToolBar* watchToolBar_ = nullptr;
    std::vector<QLabel*> deleteIndicators_;
    QMenu* languageMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    WatchListView* watchList_ = nullptr;
    WatchDialog* watchDialog_ = nullptr;
    AddFolderDialog* folderDialog_ = nullptr;
    FileDestinationDialog* destinationDialog_ = nullptr;
    TrayIcon* tray_ = nullptr;
    IdleDrain* idleDrain_ = nullptr;
    std::unique_ptr<StopClickFilter> stopFilter_;  // set while a batch runs
    bool closeAfterRun_ = false;
};

}  // namespace colvanta
