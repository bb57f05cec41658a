/*
 * Mirrors a ManualList in a table in which a row number is also the index of its entry. Refresh
 * copies the list into the cells, while a click on a check box is written straight back to the
 * list. A header click sorts the list itself, refreshes, then selects the same entries at their
 * new rows. Dropped paths are only announced by signal; nothing here adds them to the list.
 */
#include "gui/manual_list_view.h"

#include "batch/destination_rule.h"
#include "batch/manual_list_commands.h"
#include "gui/column_widths.h"
#include "gui/entry_table.h"
#include "gui/qt_text.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace colvanta {
namespace {

// Null data and non-local URLs yield no path, and the drag handlers take an empty result as a
// refusal.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(Bytes(url.toLocalFile()));
    }
    return paths;
}

// The last run's outcome of an entry: an icon beside its source, where it is seen without
// scrolling, and in its result column; each failure with its reason in their tooltips.
void ShowOutcome(QTableWidgetItem& source, QTableWidgetItem& result, const EntryOutcome& outcome) {
    if (outcome.converted + outcome.failed == 0) return;
    // One failure outweighs all conversions: 9 converted and 1 failed still show the warning icon.
    const QIcon icon = QApplication::style()->standardIcon(
        outcome.failed ? QStyle::SP_MessageBoxWarning : QStyle::SP_DialogApplyButton);
    QString tip = result.text();
    if (!outcome.reasons.empty()) tip += "\n" + Text(outcome.reasons);
    for (QTableWidgetItem* item : {&source, &result}) item->setIcon(icon);
    result.setToolTip(Text(outcome.reasons.empty() ? OutcomeText(outcome) : outcome.reasons));
    source.setToolTip(source.text() + "\n" + tip);
}

}  // namespace

ManualListView::ManualListView(ManualList& list, SettingsStore& settings, QWidget* parent)
    : QTableWidget(parent), list_(list) {
    // The order fixes the column indexes: kSizeColumn 4, kResultColumn 7 and the values given to
    // FillEntryRow in Refresh must match it.
    SetUpEntryTable(*this, {{N_("Source File"), 180},
                            {N_("Convert to"), 180},
                            {N_("Sub-Folder"), 180},
                            {N_("Type"), 80},
                            {N_("Size"), 80},
                            {N_("Modify Time"), 80},
                            {N_("Layout"), 100},
                            {N_("Result"), 100}});
    widths_ = std::make_unique<ColumnWidthMemory>(*this, settings, "Manual List Columns");
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The selection stays on the same entries; the current row stays where it is.
        const std::vector<std::size_t> selected = SelectedRows(*this);
        // cameFrom[row] is the old row of the entry now at `row`, so the selection has to be read
        // before sorting. With old row 0 selected and cameFrom {2, 0, 1}, row 1 gets selected. The
        // binary search needs `selected` in ascending order.
        const std::vector<std::size_t> cameFrom = SortByColumn(list_, column);
        Refresh();
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < cameFrom.size(); ++row) {
            if (std::binary_search(selected.begin(), selected.end(), cameFrom[row]))
                rows.push_back(row);
        }
        colvanta::SelectRows(*this, rows);
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires when code fills cells; without refreshing_ a half-filled row
        // could overwrite the entry's check mark.
        if (refreshing_ || item->column() != 0) return;
        list_.entries[static_cast<std::size_t>(item->row())].Checked =
            item->checkState() == Qt::Checked;
    });
}

// Defined here because unique_ptr needs the complete ColumnWidthMemory to delete it, and the
// header only declares that class.
ManualListView::~ManualListView() = default;

void ManualListView::Refresh() {
    refreshing_ = true;
    // The state from before the resize is kept until SettleSelection, which runs once all rows are
    // filled.
    const RowsBefore before = ResizeRows(*this, static_cast<int>(list_.entries.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const ManualListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
        FillEntryRow(*this, row,
                     {entry.SourcePath, DisplayRule(entry.Rule),
                      DisplaySubFolderText(entry.SubFolderText), entry.TypeName, entry.SizeText,
                      entry.ModifiedText, entry.Layout, OutcomeText(entry.outcome)},
                     entry.Checked);
        ShowSize(*item(row, kSizeColumn), entry.SizeText);
        ShowOutcome(*item(row, 0), *item(row, kResultColumn), entry.outcome);
    }
    SettleSelection(*this, before);
    refreshing_ = false;
    widths_->Filled();
}

void ManualListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void ManualListView::dragMoveEvent(QDragMoveEvent* event) {
    // Moves are judged like the entry, by the dragged paths alone, whichever row is under the
    // pointer.
    if (!DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void ManualListView::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    emit pathsDropped(paths);
}

}  // namespace colvanta
