#include "gui/qt_hand_over.h"

#include <QMetaObject>
#include <QThread>

namespace colvanta {

QtHandOver::QtHandOver(QObject* parent) : QObject(parent) {
    // Once a worker's work is queued, the GUI thread's event loop is asked to run it.
    queue_.SetOnQueued([this] {
        QMetaObject::invokeMethod(
            this, [this] { RunPending(); }, Qt::QueuedConnection);
    });
}

bool QtHandOver::RunAndWait(std::function<void()> work) {
    if (QThread::currentThread() == thread()) {
        work();  // already on the GUI thread
        return true;
    }
    return queue_.RunAndWait(std::move(work));
}

}  // namespace colvanta
