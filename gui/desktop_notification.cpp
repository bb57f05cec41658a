/*
 * Offers the message to the tray icon first and, when that declines, sends a single Notify call
 * over the session bus; without a connected bus the message is dropped silently.
 */
#include "gui/desktop_notification.h"

#include "gui/tray_icon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace colvanta {

void NotifyDesktop(TrayIcon& tray, const QString& title, const QString& text) {
    if (tray.ShowMessage(title, text)) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Arguments follow Notify's fixed order and types: 0u replaces no earlier notification, -1
    // leaves the display time to the service.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // The body may be read as markup: a file name is shown as it is.
    call << QCoreApplication::applicationName() << 0u << QString("colvanta") << title
         << text.toHtmlEscaped() << QStringList() << QVariantMap() << -1;
    bus.send(call);
}

}  // namespace colvanta
