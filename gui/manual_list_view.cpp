#include "gui/manual_list_view.h"

#include "batch/manual_list_commands.h"
#include "gui/qt_text.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

namespace colvanta {
namespace {

std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(Bytes(url.toLocalFile()));
    }
    return paths;
}

}  // namespace

ManualListView::ManualListView(ManualList& list, QWidget* parent)
    : QTableWidget(parent), list_(list) {
    const char* const captions[] = {"Source File", "Convert to", "Sub-Folder",
                                    "Type",        "Size",       "Modify Time"};
    const int widths[] = {180, 180, 180, 80, 80, 80};
    setColumnCount(6);
    QStringList labels;
    for (const char* caption : captions) labels << Tr(caption);
    setHorizontalHeaderLabels(labels);
    for (int c = 0; c < 6; ++c) setColumnWidth(c, widths[c]);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // long paths keep both their start and the name
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        StoreSelection();
        SortByColumn(list_, column);
        Refresh();
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 0) return;
        list_.entries[static_cast<std::size_t>(item->row())].Checked =
            item->checkState() == Qt::Checked;
    });
}

void ManualListView::Refresh() {
    refreshing_ = true;
    setRowCount(static_cast<int>(list_.entries.size()));
    clearSelection();
    for (int row = 0; row < rowCount(); ++row) {
        const ManualListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
        const std::string fields[] = {entry.SourcePath, entry.Rule,     entry.SubFolderText,
                                      entry.TypeName,   entry.SizeText, entry.ModifiedText};
        for (int column = 0; column < 6; ++column) {
            auto* item = new QTableWidgetItem(Text(fields[column]));
            if (column == 0) item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
            setItem(row, column, item);
        }
        if (entry.Selected) selectRow(row);
    }
    if (list_.focused >= 0 && list_.focused < rowCount())
        setCurrentCell(list_.focused, 0, QItemSelectionModel::NoUpdate);
    refreshing_ = false;
}

void ManualListView::StoreSelection() {
    for (int row = 0; row < rowCount(); ++row) {
        list_.entries[static_cast<std::size_t>(row)].Selected =
            selectionModel()->isRowSelected(row, QModelIndex());
    }
}

void ManualListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void ManualListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void ManualListView::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    emit pathsDropped(paths);
}

}  // namespace colvanta
