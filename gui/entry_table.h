#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

namespace colvanta {

// What the two list views share: a report-style table with check boxes in the first
// column, several whole-row selection and no editing in place.
struct EntryColumn {
    const char* caption;
    int width;
};
void SetUpEntryTable(QTableWidget& table, const std::vector<EntryColumn>& columns);

// Fills one row: the texts, the first with the row's check box; each cell's tooltip is
// its whole text, since long paths are shortened in the middle.
void FillEntryRow(QTableWidget& table, int row, const std::vector<std::string>& texts,
                  bool checked);

// A size as the list shows it ("1.2 MB"), with the exact bytes in its tooltip; a text
// that is no byte count (a folder's empty size) stays as it is.
void ShowSize(QTableWidgetItem& item, const std::string& bytes);

// Selects a row whatever keys are held (selectRow would toggle it under Ctrl, or select a
// range under Shift).
void SelectWholeRow(QTableWidget& table, int row);

// Whether the view shows `row` selected.
bool IsRowSelected(const QTableWidget& table, int row);

// The selection belongs to the view; the list commands are given the rows it selects.
// The rows selected, in ascending order.
std::vector<std::size_t> SelectedRows(const QTableWidget& table);
// Selects exactly `rows`.
void SelectRows(QTableWidget& table, const std::vector<std::size_t>& rows);
// Selects the rows that were not selected, and only those.
void InvertRowSelection(QTableWidget& table);

// Shows a list of `count` rows (fill them afterwards, then call SettleSelection with what
// this returned): the selection follows the list the way a person expects.
struct RowsBefore {
    int count;
    int current;
};
RowsBefore ResizeRows(QTableWidget& table, int count);
// Rows appended (an entry added, a list loaded): the last one becomes the only selected
// row and the current one. Rows removed: nothing stays selected, and the current row
// stays where it was, or on the last row. As many rows as before: nothing changes.
void SettleSelection(QTableWidget& table, RowsBefore before);

}  // namespace colvanta
