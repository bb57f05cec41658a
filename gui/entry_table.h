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

}  // namespace colvanta
