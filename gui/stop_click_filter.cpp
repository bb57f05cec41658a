#include "gui/stop_click_filter.h"

#include "common/translate.h"
#include "common/user_interface.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace colvanta {

StopClickFilter::StopClickFilter(UserInterface& person) : person_(person) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

StopClickFilter::~StopClickFilter() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void StopClickFilter::Request() {
    // One question at a time; once stopping, there is nothing left to ask.
    if (asking_ || stop_.stop_requested()) return;
    asking_ = true;
    const bool stop = person_.AskQuestion(Translate("Do you want to stop this conversion?"));
    asking_ = false;
    if (stop) stop_.request_stop();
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
    if (type == QEvent::MouseButtonPress) Request();
    return true;
}

}  // namespace colvanta
