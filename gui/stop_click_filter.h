#pragma once

#include <QObject>

namespace colvanta {

// While a batch runs: every left click in the program's windows becomes a stop request
// and does nothing else, and the cursor is an hourglass. Message boxes and questions
// (modal) keep their clicks, so the stop question can be answered, and so do the menu
// bar and its menus.
class StopClickFilter : public QObject {
    Q_OBJECT
  public:
    StopClickFilter();
    ~StopClickFilter() override;

    // Whether a click came since the last call; answering the question clears it.
    bool TakeRequest();
    // A stop asked for another way (closing the window).
    void Request() { requested_ = true; }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    bool requested_ = false;
};

}  // namespace colvanta
