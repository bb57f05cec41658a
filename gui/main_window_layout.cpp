// The main window's column dialog: a report of the manual list as it will be cut.
#include "batch/manual_list.h"
#include "batch/report_layouts.h"
#include "batch/wildcard_mask.h"
#include "common/path_helpers.h"
#include "gui/column_layout_dialog.h"
#include "gui/main_window.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/set_watch_dialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QFileDialog>

#include <algorithm>

namespace colvanta {
namespace {

// The first regular file of `folder`, in name order, that one of the masks takes.
std::string FirstReport(const std::string& folder, const std::string& masks) {
    // The names are collected before any is tested, because readdir returns them in no particular
    // order. A folder that cannot be opened leaves the list empty, and the result is then an empty
    // path.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
    }
    // This compares bytes, not numbers or letters of a language: "10.prn" comes before "2.prn",
    // and "B.prn" before "a.prn".
    std::sort(names.begin(), names.end());
    const std::vector<std::string> wanted = SplitWordList(masks, false);
    for (const std::string& name : names) {
        const std::string path = WithTrailingSlash(folder) + name;
        struct stat st {};
        // stat follows links, so a link to a regular file counts as one. Folders, including "."
        // and "..", and links that lead nowhere are passed over.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The names form the outer loop, so their order decides and not that of the masks: with
        // a.txt and b.prn in the folder, the masks *.prn and *.txt give a.txt.
        for (const std::string& mask : wanted) {
            if (MatchesFileMask(name, mask)) return path;
        }
    }
    return {};
}

}  // namespace

std::string MainWindow::FocusedEntryReport() const {
    const ManualList& list = core_.list();
    const int focused = manualList_->currentRow();
    if (focused < 0 || focused >= static_cast<int>(list.entries.size())) return {};
    const ManualListEntry& entry = list.entries[static_cast<std::size_t>(focused)];
    // An empty SubFolderText marks an entry for a single file, whose SourcePath is the report
    // itself. Otherwise SourcePath is a folder to search.
    if (entry.SubFolderText.empty()) return entry.SourcePath;
    const std::string filter = EntryFilter(entry);
    return FirstReport(entry.SourcePath, filter.empty() ? std::string("*.prn") : filter);
}

std::string MainWindow::OpenColumnLayout(std::string report, const std::string& layout) {
    if (report.empty()) {
        report = Bytes(QFileDialog::getOpenFileName(this, Tr("Choose Report")));
        // Cancelling the file dialog returns an empty name, which callers take as "no layout
        // chosen" and not as a layout to clear.
        if (report.empty()) return {};
    }
    ColumnLayoutDialog dialog(core_.ui(), core_.regional(), core_.LayoutsFolder(), this);
    dialog.SetDetection(core_.detection());
    dialog.OpenReport(report, layout);
    // The result of exec is not looked at: what counts is the layout name the dialog holds when it
    // ends, however it was closed.
    dialog.exec();
    return dialog.layoutName();
}

void MainWindow::ColumnLayoutCommand() {
    ManualList& list = core_.list();
    const int focused = manualList_->currentRow();
    const std::string report = FocusedEntryReport();
    // A report is found only for a row that passed the range check in FocusedEntryReport, so
    // `focused` is a valid index whenever this is true. When a folder holds no matching report,
    // the person is asked for a file and the entry keeps its layout.
    const bool forEntry = !report.empty();
    const std::string chosen = OpenColumnLayout(
        report, forEntry ? list.entries[static_cast<std::size_t>(focused)].Layout : std::string());
    // The entry follows the layout last opened or saved in the dialog.
    if (forEntry && focused < static_cast<int>(list.entries.size()) && !chosen.empty()) {
        list.entries[static_cast<std::size_t>(focused)].Layout = chosen;
        RefreshManualList();
    }
}

void MainWindow::ConnectLayoutChoices() {
    for (DestinationDialog* dialog : std::initializer_list<DestinationDialog*>{
             folderDialog_, watchDialog_, destinationDialog_}) {
        // The folder is read anew at each call, so a layout saved in the meantime is among the
        // names.
        dialog->layoutNames = [this] { return ReportLayouts(core_.LayoutsFolder()).Names(); };
    }
    // The watch dialog opens the column dialog on a report of the folder it watches.
    watchDialog_->openColumnLayout = [this](const std::string& layout) {
        // Taken from the boxes at the moment of the call, so folder and filter count as typed,
        // before the watch is saved. If no file matches, OpenColumnLayout asks for one.
        const std::string folder = Bytes(watchDialog_->rows().sourcePath()->currentText());
        const std::string filter = Bytes(watchDialog_->rows().fileFilter()->currentText());
        return OpenColumnLayout(FirstReport(folder, filter.empty() ? "*.prn" : filter), layout);
    };
}

}  // namespace colvanta
