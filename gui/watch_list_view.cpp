/*
 * Mirrors the watch list in a table where row n stands for entry n. Refresh() fills the rows again
 * and RefreshEntry() updates one status; in the other direction, a clicked check mark is written
 * straight into the list. refreshing_ tells the two directions apart, so that filling the table
 * does not write back.
 */
#include "gui/watch_list_view.h"

#include "batch/destination_rule.h"
#include "common/path_helpers.h"
#include "gui/column_widths.h"
#include "gui/entry_table.h"
#include "gui/qt_text.h"

#include <QHeaderView>

#include <utility>

namespace colvanta {

namespace {

// A watch's stored format ("6=CSV(Comma delimited)(*.csv)") by its name; a format no
// longer known stays as stored.
std::string ShownFormat(const FormatTable& formats, const std::string& stored) {
    const TFormatNode* node = FormatByDisplayLine(formats, stored);
    return node ? FormatShownName(*node) : stored;
}

}  // namespace

WatchListView::WatchListView(WatchList& list, const FormatTable& formats, SettingsStore& settings,
                             QWidget* parent)
    : QTableWidget(parent), list_(list), formats_(formats) {
    SetUpEntryTable(*this, {{N_("Source Path"), 190},
                            {N_("Convert to"), 250},
                            {N_("File Filter"), 150},
                            {N_("Sub-Folder"), 70},
                            {N_("Destination Format"), 100},
                            {N_("Status"), 128},
                            {N_("Layout"), 100}});
    widths_ = std::make_unique<ColumnWidthMemory>(*this, settings, "Watch List Columns");
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 0 carries the check mark; the status text RefreshEntry() sets in column 5 can
        // also arrive here and is ignored.
        if (refreshing_ || item->column() != 0) return;
        list_[static_cast<std::size_t>(item->row())].Checked = item->checkState() == Qt::Checked;
    });
}

void WatchListView::FillRow(int row, const WatchEntry& entry) {
    // The earlier value is put back rather than false, so that within Refresh() the guard stays on
    // after the first row.
    const bool wasRefreshing = std::exchange(refreshing_, true);
    FillEntryRow(*this, row,
                 {entry.SourcePath, DisplayRule(entry.DestinationRule), entry.FilterColumn,
                  Translate(entry.SubFolderText), ShownFormat(formats_, entry.FormatName),
                  WatchList::DisplayStatus(entry.Status), entry.LayoutName},
                 entry.Checked);
    refreshing_ = wasRefreshing;
}

// Defined here because destroying widths_ needs the complete ColumnWidthMemory, which the header
// only declares.
WatchListView::~WatchListView() = default;

void WatchListView::Refresh() {
    refreshing_ = true;
    // What ResizeRows() returns is kept for SettleSelection(), which runs once the rows are
    // filled.
    const RowsBefore before = ResizeRows(*this, static_cast<int>(list_.size()));
    for (int row = 0; row < rowCount(); ++row) FillRow(row, list_[static_cast<std::size_t>(row)]);
    SettleSelection(*this, before);
    refreshing_ = false;
    widths_->Filled();
}

void WatchListView::RefreshEntry(const WatchEntry& entry) {
    // Entries are matched by address, so the caller must pass an element of the list itself; a
    // copy with equal fields changes nothing. Testing both counts keeps the loop in range when the
    // table and the list differ in length.
    for (int row = 0; row < rowCount() && row < static_cast<int>(list_.size()); ++row) {
        if (&list_[static_cast<std::size_t>(row)] == &entry) {
            item(row, 5)->setText(Text(WatchList::DisplayStatus(entry.Status)));
            return;
        }
    }
}

}  // namespace colvanta
