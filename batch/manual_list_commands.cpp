/*
 * Ticks, deletes and sorts entries by their position in the list. Positions hold only until the
 * next DeleteRows or SortByColumn, which move entries; SortByColumn returns the mapping a caller
 * needs to follow them.
 */
#include "batch/manual_list_commands.h"

#include "common/path_helpers.h"

#include <algorithm>

namespace colvanta {
namespace {

// The text a column sorts by; column 0 and any unknown number fall to the source path.
std::string Field(const ManualListEntry& entry, int column) {
    switch (column) {
        case 1:
            return entry.Rule;
        case 2:
            return entry.SubFolderText;
        case 3:
            return entry.TypeName;
        case 4:
            return entry.SizeText;
        case 5:
            return entry.ModifiedText;
        case 6:
            return entry.Layout;
        case 7:
            return OutcomeText(entry.outcome);
        default:
            return entry.SourcePath;
    }
}

}  // namespace

void CheckRows(ManualList& list, const std::vector<std::size_t>& rows, bool checked) {
    for (const std::size_t row : rows) {
        if (row < list.entries.size()) list.entries[row].Checked = checked;
    }
}

void DeleteRows(ManualList& list, const std::vector<std::size_t>& rows) {
    // Going from the end keeps the positions still to be checked valid after an erase. Repeated or
    // out-of-range rows do no harm.
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        if (std::find(rows.begin(), rows.end(), i) != rows.end())
            list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::vector<std::size_t> SortByColumn(ManualList& list, int column) {
    list.sortColumn = column;
    const bool descending = list.sortDescending;
    // Keys are taken by original position before anything moves, so the comparison can work on
    // indices alone.
    std::vector<std::string> keys;
    for (const ManualListEntry& entry : list.entries)
        keys.push_back(LowerCaseAscii(Field(entry, column)));
    std::vector<std::size_t> order(list.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands instead of negating the result, so equal keys still
        // compare false and keep their present order.
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    std::vector<ManualListEntry> sorted;
    sorted.reserve(order.size());
    for (const std::size_t from : order) sorted.push_back(std::move(list.entries[from]));
    list.entries = std::move(sorted);
    list.sortDescending = !list.sortDescending;
    return order;
}

}  // namespace colvanta
