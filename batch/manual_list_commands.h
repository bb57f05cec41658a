#pragma once

#include "batch/manual_list.h"

#include <cstddef>
#include <vector>

namespace colvanta {

// The Edit commands on the manual list, as the window and its keys run them.

// Ticks (or unticks) the entries at `rows` (the rows selected in the view).
void CheckRows(ManualList& list, const std::vector<std::size_t>& rows, bool checked);
// Removes the entries at `rows`.
void DeleteRows(ManualList& list, const std::vector<std::size_t>& rows);
// Sorts by a column (0 source, 1 rule, 2 sub-folder, 3 type, 4 size, 5 time) as text
// without regard to ASCII case; each sort, on any column, goes the other way from the
// one before, starting ascending. Returns where each row came from (the row now at i
// was at result[i]), so that a view can keep its selection on the same entries.
std::vector<std::size_t> SortByColumn(ManualList& list, int column);

}  // namespace colvanta
