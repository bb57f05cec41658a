#pragma once

#include "common/user_interface.h"

class QLabel;
class QProgressBar;

namespace colvanta {

// What a run in the window tells: boxes, questions and event processing go to the
// person through the program's interface, status and progress to the tab's own bar.
class WindowStatusUi : public UserInterface {
  public:
    WindowStatusUi(UserInterface& person, QLabel& status, QProgressBar& progress)
        : person_(person), status_(status), progress_(progress) {}

    void ShowMessage(std::string_view text, MessageKind kind) override {
        person_.ShowMessage(text, kind);
    }
    bool AskQuestion(std::string_view text) override { return person_.AskQuestion(text); }
    void ProcessPendingEvents() override { person_.ProcessPendingEvents(); }
    void SetStatusText(std::string_view text) override;
    void SetProgress(long position, long maximum) override;

  private:
    UserInterface& person_;
    QLabel& status_;
    QProgressBar& progress_;
};

}  // namespace colvanta
