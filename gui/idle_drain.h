#pragma once

#include "shell/application_core.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace colvanta {

// Runs the watchers' hand-overs and their queue of changed files inside the event
// loop: one file per turn of a zero-interval timer, so the window answers between
// files. Paused while a manual batch runs; watched files wait for its end.
class IdleDrain : public QObject {
    Q_OBJECT
  public:
    IdleDrain(ApplicationCore& core, std::function<bool()> paused, QObject* parent = nullptr);
    ~IdleDrain() override;

    // Thread-safe: asks for a turn soon (the monitors call it when they queue work).
    Q_INVOKABLE void Wake();
    // Whether a turn runs now: what is logged meanwhile comes from the watches.
    bool InTurn() const { return inTurn_; }

  private:
    void Turn();

    ApplicationCore& core_;
    std::function<bool()> paused_;
    QTimer timer_;
    bool inTurn_ = false;
};

}  // namespace colvanta
