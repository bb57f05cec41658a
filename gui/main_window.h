#pragma once

#include "shell/application_core.h"

#include <QMainWindow>

#include <map>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;

namespace colvanta {

class ManualListView;

// The main window: it shows the application core and drives it; no conversion, list or
// settings logic lives here.
class TFormMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFormMain(ApplicationCore& core, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The menu action with this caption ("&Add Files"), for the keyboard and for tests.
    QAction* Action(const std::string& caption) const;
    QComboBox* formatPicker() const { return formatPicker_; }
    QTabWidget* tabs() const { return tabs_; }
    ManualListView* manualList() const { return manualList_; }
    // Shows the list again and its counts in the first status panel.
    void RefreshManualList();

  private:
    QAction* AddAction(QMenu* menu, const char* caption, const char* shortcut = nullptr);
    void BuildMenus();
    void BuildOptionMenu(QMenu* menu);
    void BuildManualTab();
    void BuildWatcherTab();
    // A "Conversion Logs" group with its pane and its "Clear Logs" button.
    QWidget* MakeLogPane(QPlainTextEdit*& pane);
    // Runs an option's setter; a refused write is shown, the check mark stays as clicked.
    void ApplyOption(void (ApplicationCore::*setter)(bool), bool on);
    void SelectManualFormat(int index);
    void ShowLogLine(const std::string& line);
    // Runs an Edit command on the manual list with the view's selection.
    void OnManualList(const std::function<void(ManualList&)>& command);

    ApplicationCore& core_;
    std::map<std::string, QAction*> actions_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* formatPicker_ = nullptr;
    QPlainTextEdit* manualLog_ = nullptr;
    ManualListView* manualList_ = nullptr;
    QLabel* countsPanel_ = nullptr;
    QPlainTextEdit* watchLog_ = nullptr;
};

}  // namespace colvanta
