#pragma once

#include <QString>

namespace colvanta {

class TrayIcon;

// Tells the desktop something that happened out of sight: as the tray icon's message
// where a tray shows one, otherwise through the freedesktop notification service on the
// session bus; nowhere when neither exists. Never waits for an answer.
void NotifyDesktop(TrayIcon& tray, const QString& title, const QString& text);

}  // namespace colvanta
