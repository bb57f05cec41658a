/*
 * Ties the notification icon and its menu to the main window, which owns this object. Activate()
 * decides whether the icon is shown and whether messages may be sent; the animation timer swaps
 * the pictures independently of that.
 */
#include "gui/tray_icon.h"

#include "gui/program_icon.h"
#include "gui/qt_text.h"

#include <QMainWindow>
#include <QMenu>

namespace colvanta {

TrayIcon::TrayIcon(QMainWindow& window)
    : QObject(&window), window_(window), icon_(ProgramIcon()), menu_(new QMenu(&window)) {
    connect(menu_->addAction(En("Restore")), &QAction::triggered, this, &TrayIcon::Restore);
    connect(menu_->addAction(En("Minimize")), &QAction::triggered, this, &TrayIcon::Minimize);
    menu_->addSeparator();
    addWatch_ = menu_->addAction(En("Add Watch"));
    menu_->addSeparator();
    connect(menu_->addAction(En("Exit")), &QAction::triggered, &window_, &QWidget::close);
    icon_.setContextMenu(menu_);
    // The frames run 0, 1, 2, 0 and so on; at 200 ms a tick, one round takes 600 ms.
    connect(&animation_, &QTimer::timeout, this,
            [this] { icon_.setIcon(ProgramIcon(frame_++ % 3)); });
    // A right click opens the menu (Qt does it); any other click brings the window back.
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason != QSystemTrayIcon::Context) Restore();
            });
}

void TrayIcon::StartAnimation() {
    // A second start while running is ignored, so the cycle does not jump back to its first frame.
    if (animation_.isActive()) return;
    frame_ = 0;
    animation_.start(200);
}

void TrayIcon::StopAnimation() {
    animation_.stop();
    icon_.setIcon(ProgramIcon());
}

void TrayIcon::ShowStopped() {
    // The timer is stopped first, as a later tick would replace the stopped picture.
    animation_.stop();
    icon_.setIcon(StoppedIcon());
}

bool TrayIcon::Activate() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_.show();
    active_ = true;
    return true;
}

void TrayIcon::SetHint(const std::string& hint) {
    icon_.setToolTip(Text(hint));
}

void TrayIcon::Restore() {
    // showNormal() ends the minimised state; raising and activating alone would not.
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

void TrayIcon::Minimize() {
    window_.showMinimized();
}

// True means the message was handed over, not that it was seen.
bool TrayIcon::ShowMessage(const QString& title, const QString& text) {
    if (!active_ || !QSystemTrayIcon::supportsMessages()) return false;
    icon_.showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

}  // namespace colvanta
