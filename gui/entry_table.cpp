#include "gui/entry_table.h"

#include "gui/qt_text.h"

#include <QHeaderView>

namespace colvanta {

void SetUpEntryTable(QTableWidget& table, const std::vector<EntryColumn>& columns) {
    table.setColumnCount(static_cast<int>(columns.size()));
    QStringList labels;
    for (const EntryColumn& column : columns) labels << En(column.caption);
    table.setHorizontalHeaderLabels(labels);
    for (int c = 0; c < table.columnCount(); ++c)
        table.setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.verticalHeader()->hide();
    table.setWordWrap(false);
    table.setTextElideMode(Qt::ElideMiddle);  // long paths keep their start and their name
}

void FillEntryRow(QTableWidget& table, int row, const std::vector<std::string>& texts,
                  bool checked) {
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
        auto* item = new QTableWidgetItem(Text(texts[static_cast<std::size_t>(column)]));
        if (column == 0) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        table.setItem(row, column, item);
    }
}

bool IsRowSelected(const QTableWidget& table, int row) {
    return table.selectionModel()->isRowSelected(row, QModelIndex());
}

}  // namespace colvanta
