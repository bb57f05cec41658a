#pragma once

#include "batch/run_progress.h"
#include "common/user_interface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace colvanta {

// The user interface of a command-line run: nothing waits for a person. Message-box
// texts go to standard error as single lines, each starting "colvanta: " as a Unix
// tool's do (not in the journal, which names the program itself), questions are answered "Yes" (no
// one is there to answer them), and when standard error is a terminal one progress line - files
// and bytes done of the whole run, rate and time left - is redrawn a few times a second and erased
// at the end. "colvanta: " before a line of standard error; nothing when `out` is systemd's journal
// (JOURNAL_STREAM names its device and inode), which tags each line with the program.
std::string LinePrefixFor(std::FILE* out);

// An error of the log as standard error shows it: "colvanta: " says that it is the
// program's, so the log's leading "Error, " (in the interface language) is left out.
std::string TerminalErrorText(const std::string& message);

class ConsoleUi : public UserInterface {
  public:
    explicit ConsoleUi(std::FILE* out = stderr);
    ~ConsoleUi() override;

    void ShowMessage(std::string_view text, MessageKind kind) override;
    bool AskQuestion(std::string_view text) override;
    void SetStatusText(std::string_view) override {}
    void SetProgress(long position, long maximum) override;
    bool WantsRunPlan() const override { return terminal_ && !quiet_; }
    void RunPlanned(long files, std::uint64_t bytes) override;
    void FileStarted(std::string_view path, std::uint64_t bytes) override;
    void FileFinished() override;

    // No progress line (--quiet); messages still appear.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    void ClearProgress();

  private:
    void Print(std::string_view text);
    void DrawLocked();
    void ClearLocked();
    void Tick();

    std::FILE* out_;
    bool terminal_;
    std::string prefix_;
    std::atomic<bool> quiet_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    bool progressShown_ = false;
    bool planned_ = false;
    RunProgress progress_;
    std::thread ticker_;
};

}  // namespace colvanta
