#include "gui/stop_click_filter.h"

#include <QApplication>
#include <QMouseEvent>

#include <utility>

namespace colvanta {

StopClickFilter::StopClickFilter() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

StopClickFilter::~StopClickFilter() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool StopClickFilter::TakeRequest() {
    return std::exchange(requested_, false);
}

bool StopClickFilter::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    // The release is swallowed too, so that no button ever sees half a click.
    if (type != QEvent::MouseButtonRelease) requested_ = true;
    return true;
}

}  // namespace colvanta
