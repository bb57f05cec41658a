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

// Fills one row: the texts, the first with the row's check box.
void FillEntryRow(QTableWidget& table, int row, const std::vector<std::string>& texts,
                  bool checked);

// Whether the view shows `row` selected.
bool IsRowSelected(const QTableWidget& table, int row);

}  // namespace colvanta
