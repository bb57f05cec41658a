#pragma once

#include "watch/main_thread_hand_over.h"

#include <QObject>

namespace colvanta {

// The window's hand-over: a worker queues its work and waits; the queue is run on the
// GUI thread as soon as its event loop gets to it. Closing releases waiting workers,
// so that no worker waits on a window that has gone.
class QtHandOver : public QObject, public MainThreadHandOver {
    Q_OBJECT
  public:
    explicit QtHandOver(QObject* parent = nullptr);
    ~QtHandOver() override { Close(); }

    bool RunAndWait(std::function<void()> work) override;
    void Close() { queue_.Close(); }
    // GUI thread: runs what is queued now (also called from the event loop).
    std::size_t RunPending() { return queue_.RunPending(); }

  private:
    QueuedHandOver queue_;
};

}  // namespace colvanta
