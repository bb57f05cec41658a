/*
 * Shows a run's state in a window tab: status text in a label, progress in a bar. RunPlanned
 * starts a timer that redraws the bar from the bytes read so far, the file calls update the count
 * and redraw at once, and SetProgress with position 0 ends the display.
 */
#include "gui/window_status_ui.h"

#include "engine/byte_source.h"
#include "gui/qt_text.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace colvanta {

WindowStatusUi::WindowStatusUi(UserInterface& person, QLabel& status, QProgressBar& progress,
                               std::function<void()> statusShown)
    : person_(person), status_(status), progress_(progress), statusShown_(std::move(statusShown)) {
    redraw_.setInterval(250);
    QObject::connect(&redraw_, &QTimer::timeout, [this] { Draw(); });
}

// The bar outlives this object, so the run's text must not be left standing on it.
WindowStatusUi::~WindowStatusUi() {
    progress_.setTextVisible(false);
}

void WindowStatusUi::SetStatusText(std::string_view text) {
    status_.setText(Text(text));
    if (statusShown_) statusShown_();
}

void WindowStatusUi::SetProgress(long position, long maximum) {
    if (run_.planned()) {
        if (position != 0) return;  // entries do not move the bar: bytes do
        redraw_.stop();
        progress_.setValue(0);
        progress_.setTextVisible(false);
        return;
    }
    // Without a plan the bar counts entries; QProgressBar takes int, so larger values are capped.
    progress_.setMaximum(static_cast<int>(std::min<long>(maximum, INT_MAX)));
    progress_.setValue(static_cast<int>(std::min<long>(position, INT_MAX)));
}

void WindowStatusUi::RunPlanned(long files, std::uint64_t bytes) {
    run_.Planned(files, bytes, RunProgress::Clock::now());
    progress_.setRange(0, kSteps);
    progress_.setTextVisible(true);
    redraw_.start();
    Draw();
}

void WindowStatusUi::FileStarted(std::string_view, std::uint64_t bytes) {
    run_.FileStarted(bytes, SourceBytesRead());
    Draw();
}

void WindowStatusUi::FileFinished() {
    run_.FileFinished();
    Draw();
}

void WindowStatusUi::Draw() {
    const std::uint64_t read = SourceBytesRead();
    // A fraction of 0.25 gives 250 of the 1000 steps.
    progress_.setValue(static_cast<int>(run_.Fraction(read) * kSteps));
    // "%" in a file count or a time must not be read as the bar's placeholders.
    QString text = Text(run_.Text(read, RunProgress::Clock::now()));
    progress_.setFormat(text.replace('%', "%%"));
}

}  // namespace colvanta
