#include "gui/idle_drain.h"

#include <QMetaObject>

#include <utility>

namespace colvanta {

IdleDrain::IdleDrain(ApplicationCore& core, std::function<bool()> paused, QObject* parent)
    : QObject(parent), core_(core), paused_(std::move(paused)) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &IdleDrain::Turn);
    core_.handOver().SetOnQueued(
        [this] { QMetaObject::invokeMethod(this, &IdleDrain::Wake, Qt::QueuedConnection); });
    Wake();  // the watches may have started before the window
}

IdleDrain::~IdleDrain() {
    core_.handOver().SetOnQueued(nullptr);
}

void IdleDrain::Wake() {
    timer_.setInterval(0);
    if (!timer_.isActive()) timer_.start();
}

void IdleDrain::Turn() {
    if (paused_()) {
        timer_.stop();  // the run wakes it again when it ends
        return;
    }
    // A watched file converts on its thread, and these are the events it lets run: the
    // turn that converts it goes on when it is done.
    if (core_.watchRuntime().Converting()) {
        timer_.stop();
        return;
    }
    const bool wasInTurn = std::exchange(inTurn_, true);
    core_.handOver().RunPending();
    const bool done = core_.watchRuntime().HandleQueuedChange();
    inTurn_ = wasInTurn;
    if (!done) {
        timer_.start(0);
    } else if (core_.watchRuntime().HasSettlingFiles()) {
        timer_.start(100);  // files wait for their settle time: look again soon
    } else {
        timer_.stop();
    }
}

}  // namespace colvanta
