#pragma once

#include <cstdint>
#include <string_view>

namespace colvanta {

enum class MessageKind { Plain, Error };

// The only way the core talks to a person: the window implements it with dialogs,
// the command line on standard error.
class UserInterface {
  public:
    virtual ~UserInterface() = default;
    virtual void ShowMessage(std::string_view text, MessageKind kind) = 0;
    // A Yes/No question; true for "Yes".
    virtual bool AskQuestion(std::string_view text) = 0;
    virtual void SetStatusText(std::string_view text) = 0;
    virtual void SetProgress(long position, long maximum) = 0;

    // Progress by files and bytes over a whole run, for displays that want it: a run
    // counts its files first when WantsRunPlan() says so, then tells each file's start
    // and end.
    virtual bool WantsRunPlan() const { return false; }
    virtual void RunPlanned(long /*files*/, std::uint64_t /*bytes*/) {}
    virtual void FileStarted(std::string_view /*path*/, std::uint64_t /*bytes*/) {}
    virtual void FileFinished() {}
};

// For callers with nobody to talk to: shows nothing, answers "No".
class SilentUserInterface : public UserInterface {
  public:
    void ShowMessage(std::string_view, MessageKind) override {}
    bool AskQuestion(std::string_view) override { return false; }
    void SetStatusText(std::string_view) override {}
    void SetProgress(long, long) override {}
};

}  // namespace colvanta
