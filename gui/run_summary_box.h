#pragma once

#include "batch/manual_batch.h"

#include <QMessageBox>

#include <string>

class QPushButton;

namespace colvanta {

// The box that ends a run in the window: "OK, Convert Complete!", or how many files
// failed with a warning icon and one line per failed file and its reason; buttons open
// the folder of the converted files and the day log, where there are any.
class RunSummaryBox : public QMessageBox {
    Q_OBJECT
  public:
    RunSummaryBox(const RunSummary& summary, bool hasOutputFolder, bool hasLogFile,
                  QWidget* parent = nullptr);

    // The most failure lines shown in the box itself; all of them are under "Details".
    static constexpr int kLinesShown = 12;

    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* openLogButton() const { return openLog_; }

  private:
    QPushButton* openFolder_ = nullptr;
    QPushButton* openLog_ = nullptr;
};

}  // namespace colvanta
