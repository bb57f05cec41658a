#pragma once

#include <QObject>

#include <stop_token>

namespace colvanta {

class UserInterface;

// While a batch runs: every left click in the program's windows is a request to stop,
// does nothing else, and is confirmed with the person ("Do you want to stop this
// conversion?"); a "Yes" asks the run to stop through token(). The cursor is an
// hourglass. Message boxes and questions (modal) keep their clicks, so the question can
// be answered, and so do the menu bar and its menus.
class StopClickFilter : public QObject {
    Q_OBJECT
  public:
    explicit StopClickFilter(UserInterface& person);
    ~StopClickFilter() override;

    std::stop_token token() const { return stop_.get_token(); }
    // A stop asked for another way (closing the window): confirmed as a click is.
    void Request();
    // A stop that needs no confirmation (a signal to end the program).
    void StopNow() { stop_.request_stop(); }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    UserInterface& person_;
    std::stop_source stop_;
    bool asking_ = false;
};

}  // namespace colvanta
