/*
 * Writes messages and a live progress line to one output stream. Messages and progress calls share
 * a mutex with a ticker thread that redraws the line about four times a second. Each message
 * erases the progress line, prints, then draws it again while a run is planned. The thread starts
 * with the first accepted plan and is joined on destruction.
 */
#include "shell/console_ui.h"

#include "common/translate.h"
#include "engine/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

namespace colvanta {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

// JOURNAL_STREAM holds "device:inode" of the journal's stream. Matching both against the
// descriptor, instead of just testing the variable, keeps the prefix when output was redirected
// elsewhere, such as to a file.
std::string LinePrefixFor(std::FILE* out) {
    const char* journal = std::getenv("JOURNAL_STREAM");
    struct stat st {};
    if (journal && fstat(fileno(out), &st) == 0) {
        unsigned long long device = 0, inode = 0;
        if (std::sscanf(journal, "%llu:%llu", &device, &inode) == 2 && device == st.st_dev &&
            inode == st.st_ino)
            return "";
    }
    return "colvanta: ";
}

std::string TerminalErrorText(const std::string& message) {
    // Tries the English word and its translation, so "Error, disk full" becomes "disk full" in
    // either case.
    for (const std::string& word : {std::string("Error, "), Translate("Error, ")}) {
        if (message.rfind(word, 0) == 0) return message.substr(word.size());
    }
    return message;
}

ConsoleUi::ConsoleUi(std::FILE* out)
    : out_(out), terminal_(isatty(fileno(out)) != 0), prefix_(LinePrefixFor(out)) {}

ConsoleUi::~ConsoleUi() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the ticker can't miss the wake-up between testing the flag and
        // starting to wait.
        ending_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    ClearProgress();
}

void ConsoleUi::Print(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    // One line per message: line breaks inside it become spaces.
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::fprintf(out_, "%s%s\n", prefix_.c_str(), line.c_str());
    std::fflush(out_);
    if (planned_) DrawLocked();
}

void ConsoleUi::ShowMessage(std::string_view text, MessageKind) {
    Print(text);
}

// Doesn't wait for input: the question is printed with its answer, and the caller gets yes.
bool ConsoleUi::AskQuestion(std::string_view text) {
    Print(std::string(text) + " " + Translate("Yes"));
    return true;
}

void ConsoleUi::SetProgress(long position, long) {
    // Position zero ends the display; other positions are ignored.
    if (position == 0) ClearProgress();
}

void ConsoleUi::RunPlanned(long files, std::uint64_t bytes) {
    if (!WantsRunPlan()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.Planned(files, bytes, RunProgress::Clock::now());
        planned_ = true;
        DrawLocked();
    }
    if (!ticker_.joinable()) ticker_ = std::thread([this] { Tick(); });
}

void ConsoleUi::FileStarted(std::string_view, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.FileStarted(bytes, SourceBytesRead());
}

void ConsoleUi::FileFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.FileFinished();
    if (planned_) DrawLocked();
}

void ConsoleUi::Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
        // An early or spurious wake-up merely redraws sooner, since both flags are tested again.
        wake_.wait_for(lock, kRedrawInterval);
        if (!ending_ && planned_) DrawLocked();
    }
}

// Caller must hold mutex_.
void ConsoleUi::DrawLocked() {
    if (!terminal_ || quiet_) return;
    std::fprintf(out_, "\r\033[K%s",
                 progress_.Text(SourceBytesRead(), RunProgress::Clock::now()).c_str());
    std::fflush(out_);
    progressShown_ = true;
}

void ConsoleUi::ClearLocked() {
    if (!progressShown_) return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    progressShown_ = false;
}

void ConsoleUi::ClearProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stops later ticks from redrawing the erased line.
    planned_ = false;
    ClearLocked();
}

}  // namespace colvanta
