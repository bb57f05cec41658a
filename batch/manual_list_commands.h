#pragma once

#include "batch/manual_list.h"

namespace colvanta {

// The Edit commands on the manual list, as the window and its keys run them.

// Ticks (or unticks) the selected entries.
void CheckSelected(ManualList& list, bool checked);
// Removes the selected entries, last first.
void DeleteSelected(ManualList& list);
void SelectAll(ManualList& list);
void InvertSelection(ManualList& list);
// Sorts by a column (0 source, 1 rule, 2 sub-folder, 3 type, 4 size, 5 time) as text
// without regard to ASCII case; each sort, on any column, goes the other way from the
// one before, starting ascending.
void SortByColumn(ManualList& list, int column);

}  // namespace colvanta
