#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <string>

class QAction;
class QMainWindow;
class QMenu;

namespace colvanta {

// The notification-area icon: its hint, and its menu "Restore", "Minimize", "Add Watch"
// and "Exit". Inactive (not shown) until activated.
class TrayIcon : public QObject {
    Q_OBJECT
  public:
    explicit TrayIcon(QMainWindow& window);

    // Shows the icon; false when the desktop has no notification area.
    bool Activate();
    bool IsActive() const { return active_; }
    void SetHint(const std::string& hint);
    QString Hint() const { return icon_.toolTip(); }
    QMenu* menu() const { return menu_; }
    QAction* addWatchAction() const { return addWatch_; }

    // The animation while a watched file is converted; stopping it shows the icon again.
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return animation_.isActive(); }
    // The picture after the watches were stopped.
    void ShowStopped();

    // A warning message from the icon; false when it is not shown or cannot show one.
    bool ShowMessage(const QString& title, const QString& text);

    // Shows the window, restored from minimised, in front.
    void Restore();
    void Minimize();

  private:
    QMainWindow& window_;
    QSystemTrayIcon icon_;
    QMenu* menu_;
    QAction* addWatch_ = nullptr;
    bool active_ = false;
    QTimer animation_;
    int frame_ = 0;
};

}  // namespace colvanta
