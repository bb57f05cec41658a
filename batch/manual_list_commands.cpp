#include "batch/manual_list_commands.h"

#include "common/path_helpers.h"

#include <algorithm>

namespace colvanta {
namespace {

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

void CheckSelected(ManualList& list, bool checked) {
    for (ManualListEntry& entry : list.entries) {
        if (entry.Selected) entry.Checked = checked;
    }
}

void DeleteSelected(ManualList& list) {
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        if (list.entries[i].Selected)
            list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    list.focused = std::min<int>(list.focused, static_cast<int>(list.entries.size()) - 1);
}

void SelectAll(ManualList& list) {
    for (ManualListEntry& entry : list.entries) entry.Selected = true;
}

void InvertSelection(ManualList& list) {
    for (ManualListEntry& entry : list.entries) entry.Selected = !entry.Selected;
}

void SortByColumn(ManualList& list, int column) {
    list.sortColumn = column;
    const bool descending = list.sortDescending;
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [&](const ManualListEntry& a, const ManualListEntry& b) {
                         const std::string x = LowerCaseAscii(Field(a, column));
                         const std::string y = LowerCaseAscii(Field(b, column));
                         return descending ? y < x : x < y;
                     });
    list.sortDescending = !list.sortDescending;
}

}  // namespace colvanta
