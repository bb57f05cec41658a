#pragma once

#include "batch/run_progress.h"
#include "common/user_interface.h"

#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;

namespace colvanta {

// What a run in the window tells: boxes and questions go to the person through the
// program's interface, the current file to the tab's status panel, and how far the run
// is - by bytes over all its files, with the time left - to its progress bar, redrawn a
// few times a second. Used on the window's thread only (MainThreadUi brings a run's calls
// there); `statusShown` is told after each new status text.
class WindowStatusUi : public UserInterface {
  public:
    WindowStatusUi(UserInterface& person, QLabel& status, QProgressBar& progress,
                   std::function<void()> statusShown = {});
    ~WindowStatusUi() override;

    void ShowMessage(std::string_view text, MessageKind kind) override {
        person_.ShowMessage(text, kind);
    }
    bool AskQuestion(std::string_view text) override { return person_.AskQuestion(text); }
    void SetStatusText(std::string_view text) override;
    void SetProgress(long position, long maximum) override;
    bool WantsRunPlan() const override { return true; }
    void RunPlanned(long files, std::uint64_t bytes) override;
    void FileStarted(std::string_view path, std::uint64_t bytes) override;
    void FileFinished() override;

    // The bar's range: its value is thousandths of the run.
    static constexpr int kSteps = 1000;

  private:
    void Draw();

    UserInterface& person_;
    QLabel& status_;
    QProgressBar& progress_;
    std::function<void()> statusShown_;
    RunProgress run_;
    QTimer redraw_;
};

}  // namespace colvanta
