#include "gui/stop_click_filter.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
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

bool StopClickFilter::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    // A top-level window hands the click on to the widget under the mouse: it is judged
    // there, so that the menu bar can open its menus.
    if (!receiver->isWidgetType()) return false;
    if (qobject_cast<QMenuBar*>(receiver) || qobject_cast<QMenu*>(receiver)) return false;
    // The release is swallowed too, so that no button ever sees half a click.
    if (type != QEvent::MouseButtonRelease) requested_ = true;
    return true;
}

}  // namespace colvanta
