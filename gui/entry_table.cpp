/*
 * Sets up and fills a check-box table and keeps its selection in step with the list it shows. The
 * view holds the selection, so the helpers read it from the table and pass it on as row numbers.
 * To show a changed list, call ResizeRows, fill each row, then give SettleSelection the counts
 * ResizeRows returned.
 */
#include "gui/entry_table.h"

#include "common/size_text.h"
#include "common/whole_number.h"
#include "gui/qt_text.h"

#include <QLocale>

#include <QHeaderView>

#include <algorithm>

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
        // The table takes ownership of the item in setItem and deletes the one it replaces, so a
        // row can be filled again without clearing it.
        item->setToolTip(item->text());
        if (column == 0) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        table.setItem(row, column, item);
    }
}

void ShowSize(QTableWidgetItem& item, const std::string& bytes) {
    const std::optional<std::uint64_t> parsed = ParseDigits<std::uint64_t>(bytes);
    if (!parsed) return;
    const std::uint64_t count = *parsed;
    item.setText(Text(SizeText(count)));
    // The exact count is grouped by the default locale: 1234567 reads 1,234,567 in US English.
    item.setToolTip(Text(FormatTranslated(
        "%s bytes", QLocale().toString(static_cast<qulonglong>(count)).toStdString())));
    item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SelectWholeRow(QTableWidget& table, int row) {
    table.selectionModel()->select(table.model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool IsRowSelected(const QTableWidget& table, int row) {
    return table.selectionModel()->isRowSelected(row, QModelIndex());
}

std::vector<std::size_t> SelectedRows(const QTableWidget& table) {
    std::vector<std::size_t> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (IsRowSelected(table, row)) rows.push_back(static_cast<std::size_t>(row));
    }
    return rows;
}

void SelectRows(QTableWidget& table, const std::vector<std::size_t>& rows) {
    table.clearSelection();
    for (const std::size_t row : rows) {
        // Rows past the end are skipped, so row numbers gathered before the list shrank do no
        // harm.
        if (row < static_cast<std::size_t>(table.rowCount()))
            SelectWholeRow(table, static_cast<int>(row));
    }
}

void InvertRowSelection(QTableWidget& table) {
    // The rows are gathered first, because SelectRows clears the selection this loop reads.
    std::vector<std::size_t> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!IsRowSelected(table, row)) rows.push_back(static_cast<std::size_t>(row));
    }
    SelectRows(table, rows);
}

RowsBefore ResizeRows(QTableWidget& table, int count) {
    // Read before setRowCount, which can move the current row when it removes rows.
    const RowsBefore before{table.rowCount(), table.currentRow()};
    table.setRowCount(count);
    return before;
}

void SettleSelection(QTableWidget& table, RowsBefore before) {
    const int rows = table.rowCount();
    if (rows == before.count) return;
    table.clearSelection();
    if (rows > before.count) {
        SelectWholeRow(table, rows - 1);
        // NoUpdate moves the current cell without touching the selection. Growing from 3 rows to 5
        // selects row 4 and makes it current.
        table.setCurrentCell(rows - 1, 0, QItemSelectionModel::NoUpdate);
    } else if (rows > 0 && before.current >= 0) {
        // With row 4 current and the list cut from 5 rows to 3, min(4, 2) makes row 2 current. An
        // empty list, or no current row before, leaves it alone.
        table.setCurrentCell(std::min(before.current, rows - 1), 0, QItemSelectionModel::NoUpdate);
    }
}

}  // namespace colvanta
