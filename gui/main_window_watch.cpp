// The main window's "Folder Watcher" tab: the watch list, its commands and the feedback of
// running watches in the tray.
#include "common/version.h"
#include "gui/entry_table.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/set_watch_dialog.h"
#include "gui/tray_icon.h"
#include "gui/watch_list_view.h"
#include "gui/widget_translator.h"

#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace colvanta {
// The page gets its widgets through the layout, which makes them its children, and the tab widget
// then takes the page. The list is filled last, so watches already in the core show at once.
void MainWindow::BuildWatcherTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    watchToolBar_ = BuildWatchToolBar();
    layout->addWidget(watchToolBar_);
    watchList_ = new WatchListView(core_.watchList(), core_.formats(), core_.settings());
    // The clicked cell is not passed on: EditWatchCommand takes the current row, which the double
    // click has just set.
    connect(watchList_, &QTableWidget::cellDoubleClicked, this, &MainWindow::EditWatchCommand);
    // The stretch factors 2 and 1 share the spare height, so the list gets about twice as much as
    // the log pane below it.
    layout->addWidget(watchList_, 2);
    layout->addWidget(MakeLogPane(watchLog_), 1);
    auto* status = new QStatusBar;  // StatusBarWatchProcess: emptied before each file
    status->setSizeGripEnabled(false);
    auto* watchStatus = new QLabel;
    MarkAsData(*watchStatus);
    status->addWidget(watchStatus, 1);
    status->addPermanentWidget(MakeDeleteIndicator());
    layout->addWidget(status);
    tabs_->addTab(page, En("Folder Watcher"));
    watchList_->Refresh();
}

// Each row holds a caption, a tooltip, the command to run, an icon theme name and a standard icon
// of the style. An empty row parts two groups.
QToolBar* MainWindow::BuildWatchToolBar() {
    return MakeToolBar({
        {N_("Add Watch"), N_("You can add file watch to list"), &MainWindow::AddWatchCommand,
         "list-add", QStyle::SP_FileDialogNewFolder},
        {N_("Edit Watch"), N_("You can edit file watch in list"), &MainWindow::EditWatchCommand,
         "document-properties", QStyle::SP_FileDialogDetailedView},
        {},
        {N_("Start Watch"), N_("Start the checked file watches"), &MainWindow::StartWatchCommand,
         "media-playback-start", QStyle::SP_MediaPlay},
        {N_("Stop Watch"), N_("Stop the selected file watches"), &MainWindow::StopWatchCommand,
         "media-playback-stop", QStyle::SP_MediaStop},
        {},
        {N_("Check"), N_("The file watch selected will be checked"), &MainWindow::WatchCheckCommand,
         "object-select", QStyle::SP_DialogApplyButton},
        {N_("Uncheck"), N_("The file watch selected will be unchecked"),
         &MainWindow::WatchUncheckCommand, "edit-clear", QStyle::SP_DialogResetButton},
        {N_("Delete"), N_("The file watch selected will be deleted from list"),
         &MainWindow::WatchDeleteCommand, "edit-delete", QStyle::SP_TrashIcon},
        {},
        {N_("Report Conversion Errors"), N_("Send the conversion errors to support by e-mail"),
         &MainWindow::SendErrorReport, "mail-send", QStyle::SP_MessageBoxWarning},
        {N_("Help"), N_("Help"), &MainWindow::HelpContents, "help-contents",
         QStyle::SP_DialogHelpButton},
        {N_("Exit"), N_("Exit"), &MainWindow::CloseCommand, "application-exit",
         QStyle::SP_DialogCloseButton},
    });
}

// Common frame of the commands that work on watches. The selected rows are read before the command
// runs, because adding or deleting entries shifts row numbers, and the table is refreshed
// afterwards even if the command did nothing.
void MainWindow::OnWatchList(const std::function<void(WatchCommands&, const Rows&)>& command) {
    WatchCommands commands = core_.MakeWatchCommands();
    command(commands, SelectedRows(*watchList_));
    watchList_->Refresh();
}

void MainWindow::AddWatchCommand() {
    // Asked before OnWatchList is entered, so a cancelled dialog touches neither the list nor the
    // table.
    if (watchDialog_->ShowModal(N_("Add Watch")) != QDialog::Accepted) return;
    const WatchValues values = watchDialog_->Values();
    OnWatchList([&values](WatchCommands& commands, const Rows&) { commands.AddWatch(values); });
}

void MainWindow::EditWatchCommand() {
    OnWatchList([this](WatchCommands& commands, const Rows&) {
        // Editing takes the current row and not the selection, so one entry is edited however many
        // are selected. Null means there is nothing to edit.
        WatchEntry* entry = commands.EntryToEdit(watchList_->currentRow());
        if (!entry) return;
        // Loaded before the dialog opens, so that it starts from the entry's present values and an
        // unchanged OK keeps them.
        watchDialog_->Load(WatchValuesOf(*entry));
        if (watchDialog_->ShowModal(N_("Edit Watch")) == QDialog::Accepted)
            commands.EditWatch(*entry, watchDialog_->Values());
    });
}

void MainWindow::StartWatchCommand() {
    // Starting goes by the check marks, so the selected rows are ignored; stopping, below, goes by
    // the selection.
    OnWatchList(
        [this](WatchCommands&, const Rows&) { core_.watchRuntime().StartCheckedWatches(); });
}

void MainWindow::StopWatchCommand() {
    OnWatchList([this](WatchCommands&, const Rows& selected) {
        WatchList& list = core_.watchList();
        // Counts each watch whose status is not the idle text, so one that is converting counts as
        // running too.
        const auto running = [&list] {
            std::size_t count = 0;
            for (std::size_t i = 0; i < list.size(); ++i)
                count += list[i].Status != WatchList::IdleText();
            return count;
        };
        const std::size_t before = running();
        core_.watchRuntime().StopSelectedWatches(selected);
        // The notice appears if the number of running watches fell. With three running, stopping
        // one gives 2 < 3 and a notice; stopping a selection of idle rows leaves 3 and stays
        // silent.
        if (core_.HasNoParameters() && running() < before) tray_->ShowStopped();
    });
}

void MainWindow::WatchCheckCommand() {
    OnWatchList([](WatchCommands& commands, const Rows& rows) { commands.CheckRows(rows, true); });
}

void MainWindow::WatchUncheckCommand() {
    OnWatchList([](WatchCommands& commands, const Rows& rows) { commands.CheckRows(rows, false); });
}

void MainWindow::WatchDeleteCommand() {
    OnWatchList([](WatchCommands& commands, const Rows& rows) { commands.DeleteRows(rows); });
}

void MainWindow::WatchSelectAllCommand() {
    // Changes the selection and no entry, so it has no need of OnWatchList and its refresh.
    watchList_->selectAll();
}

void MainWindow::WatchInvertSelectionCommand() {
    InvertRowSelection(*watchList_);
}

// Updates the one entry's row instead of refilling the table, then the tray, then whoever listens
// to watchStatusShown. Tests are made on the raw status, while the text for people comes from
// DisplayStatus.
void MainWindow::ShowWatchStatus(WatchEntry& entry) {
    watchList_->RefreshEntry(entry);
    const std::string shown = WatchList::DisplayStatus(entry.Status);
    // The tray follows the watches only in a run with no parameters at all.
    if (core_.HasNoParameters()) {
        // Watching must match the whole status, but converting may be just a part of it. With any
        // other status the tray keeps its present animation and hint.
        if (entry.Status == WatchRuntime::WatchingText()) {
            tray_->StopAnimation();
            tray_->SetHint(shown + ", " + kProductVersionText);
        } else if (entry.Status.find(WatchRuntime::ConvertingText()) != std::string::npos) {
            tray_->StartAnimation();
            tray_->SetHint(shown + ", " + kProductVersionText);
        }
    }
    // Emitted with or without parameters, unlike the tray changes above.
    emit watchStatusShown(Text(shown));
}

}  // namespace colvanta
