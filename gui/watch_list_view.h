#pragma once

#include "engine/format_table.h"
#include "watch/watch_list.h"

#include <QTableWidget>

#include <memory>

namespace colvanta {

class ColumnWidthMemory;
class SettingsStore;

// ListViewWatcher: the watch list's six columns with check boxes and several whole-row
// selection. The list stays in the core; the selection and the current row are the
// view's own (commands are given them), the check marks are written as they are clicked.
class WatchListView : public QTableWidget {
    Q_OBJECT
  public:
    // Formats are shown by name; the column widths are kept in `settings`.
    WatchListView(WatchList& list, const FormatTable& formats, SettingsStore& settings,
                  QWidget* parent = nullptr);
    ~WatchListView() override;

    // Shows the list as it is now (see SettleSelection for what stays selected).
    void Refresh();
    // Shows one entry again (its status changed).
    void RefreshEntry(const WatchEntry& entry);

  private:
    void FillRow(int row, const WatchEntry& entry);

    WatchList& list_;
    const FormatTable& formats_;
    std::unique_ptr<ColumnWidthMemory> widths_;
    bool refreshing_ = false;
};

}  // namespace colvanta
