#include "gui/window_status_ui.h"

#include "gui/qt_text.h"

#include <QLabel>
#include <QProgressBar>

#include <climits>

namespace colvanta {

void WindowStatusUi::SetStatusText(std::string_view text) {
    status_.setText(Text(text));
}

void WindowStatusUi::SetProgress(long position, long maximum) {
    progress_.setMaximum(static_cast<int>(std::min<long>(maximum, INT_MAX)));
    progress_.setValue(static_cast<int>(std::min<long>(position, INT_MAX)));
}

}  // namespace colvanta
