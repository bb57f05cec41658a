#pragma once

#include "common/user_interface.h"

#include <string>
#include <string_view>
#include <vector>

namespace colvanta::testing {

// A user interface that remembers what it was told and answers questions as set.
class RecordingUi : public UserInterface {
  public:
    void ShowMessage(std::string_view text, MessageKind) override { messages.emplace_back(text); }
    bool AskQuestion(std::string_view text) override {
        questions.emplace_back(text);
        if (answers.empty()) return answer;
        const bool next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    void SetStatusText(std::string_view text) override { statuses.emplace_back(text); }
    void SetProgress(long, long) override {}

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> statuses;
    std::vector<bool> answers;  // given in order first, then `answer`
    bool answer = false;
};

}  // namespace colvanta::testing
