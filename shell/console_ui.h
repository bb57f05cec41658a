#pragma once

#include "common/user_interface.h"

#include <cstdio>
#include <string>

namespace colvanta {

// The user interface of a command-line run: nothing waits for a person. Message-box
// texts go to standard error as single lines, questions are answered "Yes" (a stop
// was asked for by Ctrl+C), and when standard error is a terminal one progress line is
// kept up to date and erased at the end.
class ConsoleUi : public UserInterface {
  public:
    explicit ConsoleUi(std::FILE* out = stderr);
    ~ConsoleUi() override { ClearProgress(); }

    void ShowMessage(std::string_view text, MessageKind kind) override;
    bool AskQuestion(std::string_view text) override;
    void ProcessPendingEvents() override {}
    void SetStatusText(std::string_view text) override;
    void SetProgress(long position, long maximum) override;
    void ClearProgress();

  private:
    void Print(std::string_view text);
    void DrawProgress();

    std::FILE* out_;
    bool terminal_;
    bool progressShown_ = false;
    long entry_ = 0;
    long entries_ = 0;
    long filesStarted_ = 0;
};

}  // namespace colvanta
