#include "shell/console_ui.h"

#include "common/translate.h"
#include "engine/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>

namespace colvanta {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// "870 B", "12.5 kB", "3.4 MB", "1.2 GB": decimal units, as file managers show them.
std::string Size(std::uint64_t bytes) {
    char text[32];
    const auto value = static_cast<double>(bytes);
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%" PRIu64 " B", bytes);
    } else if (bytes < 1000000) {
        std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
    } else if (bytes < 1000000000) {
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
    }
    return text;
}

std::string Duration(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

ConsoleUi::ConsoleUi(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

ConsoleUi::~ConsoleUi() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    if (planned_) DrawLocked();
}

void ConsoleUi::ShowMessage(std::string_view text, MessageKind) {
    Print(text);
}

bool ConsoleUi::AskQuestion(std::string_view text) {
    Print(std::string(text) + " " + Translate("Yes"));
    return true;
}

void ConsoleUi::SetProgress(long position, long) {
    if (position == 0) ClearProgress();
}

void ConsoleUi::RunPlanned(long files, std::uint64_t bytes) {
    if (!WantsRunPlan()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_ = files;
        bytes_ = bytes;
        filesDone_ = 0;
        bytesDone_ = currentBytes_ = 0;
        started_ = std::chrono::steady_clock::now();
        planned_ = true;
        DrawLocked();
    }
    if (!ticker_.joinable()) ticker_ = std::thread([this] { Tick(); });
}

void ConsoleUi::FileStarted(std::string_view, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    currentBytes_ = bytes;
    readAtFileStart_ = SourceBytesRead();
}

void ConsoleUi::FileFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++filesDone_;
    bytesDone_ += currentBytes_;
    currentBytes_ = 0;
    if (planned_) DrawLocked();
}

void ConsoleUi::Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
        wake_.wait_for(lock, kRedrawInterval);
        if (!ending_ && planned_) DrawLocked();
    }
}

std::string ConsoleUi::ProgressText(long filesDone, long files, std::uint64_t bytesDone,
                                    std::uint64_t bytes, double seconds) {
    std::string text = FormatTranslated("%d of %d files, %s of %s", filesDone, files,
                                        Size(bytesDone), Size(bytes));
    if (seconds >= 1 && bytesDone > 0) {
        const double rate = static_cast<double>(bytesDone) / seconds;
        text += ", " + Size(static_cast<std::uint64_t>(rate)) + "/s";
        if (bytes > bytesDone) {
            text += ", " + FormatTranslated(
                               "%s left", Duration(static_cast<double>(bytes - bytesDone) / rate));
        }
    }
    return text;
}

void ConsoleUi::DrawLocked() {
    if (!terminal_ || quiet_) return;
    // Each pass reads the file once: half of what was read is how far the file is.
    const std::uint64_t inFile =
        std::min(currentBytes_, (SourceBytesRead() - readAtFileStart_) / 2);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(out_, "\r\033[K%s",
                 ProgressText(filesDone_, files_, bytesDone_ + inFile, bytes_, seconds).c_str());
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
    planned_ = false;
    ClearLocked();
}

}  // namespace colvanta
