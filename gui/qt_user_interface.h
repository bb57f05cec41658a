#pragma once

#include "common/user_interface.h"

#include <functional>
#include <string>

class QWidget;

namespace colvanta {

// The user interface of the window: message boxes ("Error" with an error icon for
// errors), Yes/No questions captioned "Confirm", and the status and progress the window
// shows through the two callbacks.
class QtUserInterface : public UserInterface {
  public:
    explicit QtUserInterface(QWidget* parent = nullptr) : parent_(parent) {}

    void ShowMessage(std::string_view text, MessageKind kind) override;
    bool AskQuestion(std::string_view text) override;
    void ProcessPendingEvents() override;
    void SetStatusText(std::string_view text) override;
    void SetProgress(long position, long maximum) override;

    std::function<void(const std::string&)> onStatusText;
    std::function<void(long, long)> onProgress;

  private:
    QWidget* parent_;
};

}  // namespace colvanta
