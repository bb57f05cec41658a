#include "shell/console_ui.h"

#include "common/translate.h"

#include <unistd.h>

namespace colvanta {

ConsoleUi::ConsoleUi(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void ConsoleUi::Print(std::string_view text) {
    ClearProgress();
    // One line per message: line breaks inside it become spaces.
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void ConsoleUi::ShowMessage(std::string_view text, MessageKind) {
    Print(text);
}

bool ConsoleUi::AskQuestion(std::string_view text) {
    Print(std::string(text) + " " + Translate("Yes"));
    return true;
}

void ConsoleUi::SetStatusText(std::string_view text) {
    // A status text announces the next file, so the one before it is done.
    if (!text.empty()) ++filesStarted_;
    DrawProgress();
}

void ConsoleUi::SetProgress(long position, long maximum) {
    entry_ = position;
    entries_ = maximum;
    if (position == 0) {
        ClearProgress();
    } else {
        DrawProgress();
    }
}

void ConsoleUi::DrawProgress() {
    if (!terminal_ || entry_ == 0) return;
    std::fprintf(out_, "\r\033[K%s",
                 FormatTranslated("Entry %d of %d, %d files done", entry_, entries_,
                                  filesStarted_ > 0 ? filesStarted_ - 1 : 0)
                     .c_str());
    std::fflush(out_);
    progressShown_ = true;
}

void ConsoleUi::ClearProgress() {
    if (!progressShown_) return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    progressShown_ = false;
}

}  // namespace colvanta
