#pragma once

#include "common/user_interface.h"

class QWidget;

namespace colvanta {

// The program's interface in the window: message boxes ("Error" with an error icon for
// errors) and Yes/No questions captioned "Confirm". Status and progress of a run go to
// the window's own bars (WindowStatusUi), so they are not shown here.
class QtUserInterface : public UserInterface {
  public:
    // The window the boxes are centred on, once it exists.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(std::string_view text, MessageKind kind) override;
    bool AskQuestion(std::string_view text) override;
    void SetStatusText(std::string_view) override {}
    void SetProgress(long, long) override {}

  private:
    QWidget* parent_ = nullptr;
};

}  // namespace colvanta
