// The main window's manual commands: the Edit menu, adding files and folders, drops
// and the batch run.
#include <QPushButton>
#include "batch/manual_add.h"
#include "batch/manual_list_commands.h"
#include "gui/conversion_beside_events.h"
#include "gui/entry_table.h"
#include "gui/idle_drain.h"
#include "gui/main_thread_calls.h"
#include "gui/main_window.h"
#include "gui/manual_list_view.h"
#include "gui/mime_type_name.h"
#include "gui/qt_text.h"
#include "gui/run_summary_box.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/stop_click_filter.h"
#include "gui/window_status_ui.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QUrl>

#include <unistd.h>

#include <optional>

namespace colvanta {
namespace {

std::vector<std::string> ChooseFilesToAdd(QWidget* parent) {
    const QString filters = Tr("PRN and TXT Files") + " (*.prn *.txt);;" +
                            Tr("PRN (Space Delimited Formatted Text) Files") + " (*.prn);;" +
                            Tr("Space Delimited Text Files") + " (*.txt);;" + Tr("All Files") +
                            " (*)";
    // Stays empty when the dialog is cancelled, and AddFilesCommand then stops without asking for
    // a destination.
    std::vector<std::string> files;
    for (const QString& file : QFileDialog::getOpenFileNames(parent, QString(), QString(), filters))
        files.push_back(Bytes(file));
    return files;
}

}  // namespace

void MainWindow::BuildEditMenu() {
    // AddFilesCommand calls this without testing it, and calling an empty std::function throws, so
    // it is filled before any command can run.
    chooseFiles = ChooseFilesToAdd;
    QMenu* edit = menuBar()->addMenu(En("&Edit"));
    // Each acts on the list of the active tab.
    const auto onActiveTab = [this](void (MainWindow::*manual)(), void (MainWindow::*watch)()) {
        // The inner lambda outlives this call, so it copies both member pointers; the tab is
        // looked up at each trigger, not when the menu is built.
        return [this, manual, watch] { (this->*(tabs_->currentIndex() == 0 ? manual : watch))(); };
    };
    connect(AddAction(edit, "selectAll", "Select All", "Ctrl+A"), &QAction::triggered, this,
            onActiveTab(&MainWindow::SelectAllCommand, &MainWindow::WatchSelectAllCommand));
    connect(
        AddAction(edit, "invertSelection", "Invert Selection"), &QAction::triggered, this,
        onActiveTab(&MainWindow::InvertSelectionCommand, &MainWindow::WatchInvertSelectionCommand));
    connect(AddAction(edit, "check", "Check", "F5"), &QAction::triggered, this,
            onActiveTab(&MainWindow::CheckCommand, &MainWindow::WatchCheckCommand));
    connect(AddAction(edit, "uncheck", "Uncheck", "F6"), &QAction::triggered, this,
            onActiveTab(&MainWindow::UncheckCommand, &MainWindow::WatchUncheckCommand));
    connect(AddAction(edit, "delete", "Delete", "Del"), &QAction::triggered, this,
            onActiveTab(&MainWindow::DeleteCommand, &MainWindow::WatchDeleteCommand));
}

void MainWindow::SelectAllCommand() {
    manualList_->selectAll();
}

void MainWindow::InvertSelectionCommand() {
    InvertRowSelection(*manualList_);
}

void MainWindow::CheckCommand() {
    OnManualList([](ManualList& list, const Rows& rows) { CheckRows(list, rows, true); });
}

void MainWindow::UncheckCommand() {
    OnManualList([](ManualList& list, const Rows& rows) { CheckRows(list, rows, false); });
}

void MainWindow::DeleteCommand() {
    OnManualList(DeleteRows);
}

// Refuses with a beep and returns true, on which the caller must return at once. The window still
// handles events during a batch, so its commands can arrive in the middle of one.
bool MainWindow::RefusedDuringRun() const {
    if (!IsRunning()) return false;
    QApplication::beep();
    return true;
}

void MainWindow::OnManualList(const std::function<void(ManualList&, const Rows&)>& command) {
    // Selections may change during a run; ticks and entries may not.
    if (RefusedDuringRun()) return;
    // The row numbers are read from the view just before the command and hold only for this call:
    // after DeleteRows they would point at other entries, so the view is refreshed next.
    command(core_.list(), SelectedRows(*manualList_));
    manualList_->Refresh();
    UpdateListCounts();
}

void MainWindow::RefreshManualList() {
    manualList_->Refresh();
}

void MainWindow::UpdateListCounts() {
    countsPanel_->setText(Text(ListCountsText(core_.list())));
}

// Relies on new entries being appended at the end of the list. With 5 entries before and 3 added,
// firstNew is 5 and the entries 5, 6 and 7 get a layout; when nothing was added, the loop does not
// run. Folder entries take the layout from the folder dialog, files from the destination dialog.
void MainWindow::FollowChosenLayouts(std::size_t firstNew) {
    std::vector<ManualListEntry>& entries = core_.list().entries;
    for (std::size_t i = firstNew; i < entries.size(); ++i) {
        const bool folder = !entries[i].SubFolderText.empty();
        entries[i].Layout = (folder ? static_cast<DestinationDialog*>(folderDialog_)
                                    : static_cast<DestinationDialog*>(destinationDialog_))
                                ->LayoutName();
    }
}

void MainWindow::AddFilesCommand() {
    if (RefusedDuringRun()) return;
    const std::vector<std::string> files = chooseFiles(this);
    // The order matters: with no file chosen, the destination dialog is not shown at all.
    if (files.empty() || destinationDialog_->ShowModal() != QDialog::Accepted) return;
    // Must be read before the adder runs, since it is the only mark of where the new entries
    // begin.
    const std::size_t before = core_.list().entries.size();
    ListAdder{core_.list(), core_.ui(), core_.regional(), MimeTypeName}.AddFiles(
        files, destinationDialog_->GetDestinationRule());
    FollowChosenLayouts(before);
    RefreshManualList();
}

void MainWindow::AddFoldersCommand() {
    if (RefusedDuringRun()) return;
    if (folderDialog_->ShowModal() != QDialog::Accepted) return;
    const std::size_t before = core_.list().entries.size();
    ListAdder{core_.list(), core_.ui(), core_.regional(), MimeTypeName}.AddFolder(
        folderDialog_->Choice());
    FollowChosenLayouts(before);
    RefreshManualList();
}

void MainWindow::AddDroppedFiles(const std::vector<std::string>& paths) {
    if (IsRunning()) return;  // drops are not taken during a run
    ListAdder::DropDialogs dialogs;
    // Both questions answer with nullopt when their dialog is cancelled, which keeps a cancel
    // apart from an accepted but empty destination rule.
    dialogs.destination = [this]() -> std::optional<std::string> {
        if (destinationDialog_->ShowModal() != QDialog::Accepted) return std::nullopt;
        return destinationDialog_->GetDestinationRule();
    };
    dialogs.folder = [this]() -> std::optional<FolderChoice> {
        if (folderDialog_->ShowModal() != QDialog::Accepted) return std::nullopt;
        return folderDialog_->Choice();
    };
    const std::size_t before = core_.list().entries.size();
    const bool whole =
        ListAdder{core_.list(), core_.ui(), core_.regional(), MimeTypeName}.AddDroppedPaths(
            paths, dialogs);
    // Runs whatever AddDroppedPaths returned, so entries that did get into the list have their
    // layout even when the drop was not taken whole.
    FollowChosenLayouts(before);
    RefreshManualList();
    if (whole) manualList_->setFocus();
}

void MainWindow::ToolButtonConvertClick() {
    if (RefusedDuringRun()) return;
    // An empty text means there is something to convert; otherwise the text is the message to
    // show, and no run begins.
    const std::string nothing = NothingToConvertText(core_.list());
    if (!nothing.empty()) {
        core_.ui().ShowMessage(nothing, MessageKind::Plain);
        return;
    }
    // From here until the reset below IsRunning() is true, which makes the list commands refuse,
    // drops go unheeded and log lines go to the manual pane.
    stopFilter_ = std::make_unique<StopClickFilter>(core_.ui());
    WindowStatusUi status(core_.ui(), *statusPanel_, *progressBar_,
                          [this] { emit runStatusShown(); });
    // The run goes on a thread of its own, so that the window never waits on it. It
    // reaches the window, the log and the settings only through calls carried out on the
    // window's thread, and works on a copy of the list, whose rows take its results at its
    // end.
    MainThreadUi ui(status);
    MainThreadLog log(core_.log());
    BatchEnvironment env = core_.BatchEnvironmentFor(ui, log);
    ReadSettingsOnMainThread(env);
    env.stop = stopFilter_->token();
    ManualList runList = core_.list();
    // The batch writes its results into runList, which is read after the run, so runList must live
    // as long as the batch. `env` has been moved from and must not be used below.
    ManualBatch batch(runList, std::move(env));
    std::vector<std::string> runErrors;
    try {
        // Has to return only once the run is over: the batch, its log and its status display are
        // locals of this method, and their results are read right after it.
        RunBesideEvents([&batch] { batch.RunManualBatch(); });
        runErrors = batch.runErrors;
    } catch (const std::exception& e) {
        runErrors.push_back(FormatTranslated("Cann't do batch conversion, error reason is %s",
                                             std::string(e.what())));
        core_.log().AddErrorLog(runErrors.back());
    }
    std::vector<ManualListEntry>& rows = core_.list().entries;
    // Results are matched by position, so they are taken over only if the list still has as many
    // rows as the copy. Only the outcome is copied; the window's other row data stays as it is.
    if (rows.size() == runList.entries.size()) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].outcome = runList.entries[i].outcome;
    }
    // Must come before Wake: the drain asks IsRunning(), which would still report a run while the
    // filter exists.
    stopFilter_.reset();
    idleDrain_->Wake();   // watched files waited for the run
    RefreshManualList();  // each row shows its result
    ShowRunSummary(SummarizeRun(batch.filesConverted, batch.failures, runErrors),
                   batch.outputFolder);
    // A close put off during the run is carried out here, after the summary, when nothing below
    // needs the window any more.
    if (closeAfterRun_) close();
}

// The box is told whether there is an output folder and whether the log file can be read, so it
// knows which of the two can be opened.
void MainWindow::ShowRunSummary(const RunSummary& summary, const std::string& outputFolder) {
    const std::string logFile = core_.log().DailyLogFileName();
    RunSummaryBox box(summary, !outputFolder.empty(), ::access(logFile.c_str(), R_OK) == 0, this);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // Tested first because clickedButton() is null when the box was closed without a button, and a
    // null pointer must not be compared with the buttons below.
    if (clicked == nullptr) return;
    if (clicked == static_cast<QAbstractButton*>(box.openFolderButton())) {
        OpenOnDesktop(QUrl::fromLocalFile(Text(outputFolder)));
    } else if (clicked == static_cast<QAbstractButton*>(box.openLogButton())) {
        OpenOnDesktop(QUrl::fromLocalFile(Text(logFile)));
    }
}

}  // namespace colvanta
