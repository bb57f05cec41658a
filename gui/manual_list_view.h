#pragma once

#include "batch/manual_list.h"

#include <QTableWidget>

#include <memory>

#include <string>
#include <vector>

namespace colvanta {

class ColumnWidthMemory;
class SettingsStore;

// ListViewManual: shows the manual list's six columns with check boxes, several
// whole-row selection and header-click sorting. The list itself stays in the core; the
// selection is the view's own (commands are given SelectedRows), the check marks are
// written to the list as they are clicked.
class ManualListView : public QTableWidget {
    Q_OBJECT
  public:
    // Its column widths are kept in `settings`.
    ManualListView(ManualList& list, SettingsStore& settings, QWidget* parent = nullptr);
    ~ManualListView() override;

    static constexpr int kSizeColumn = 4;
    static constexpr int kResultColumn = 7;

    // Shows the list as it is now (see SettleSelection for what stays selected).
    void Refresh();

  signals:
    // Local files and folders dropped onto the list, in the order of the drop.
    void pathsDropped(const std::vector<std::string>& paths);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    ManualList& list_;
    std::unique_ptr<ColumnWidthMemory> widths_;
    bool refreshing_ = false;
};

}  // namespace colvanta
