#include "gui/qt_user_interface.h"

#include "common/translate.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

namespace colvanta {
namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtUserInterface::ShowMessage(std::string_view text, MessageKind kind) {
    if (kind == MessageKind::Error) {
        QMessageBox::critical(parent_, ToQString(Translate("Error")), ToQString(text));
    } else {
        QMessageBox::information(parent_, QCoreApplication::applicationName(), ToQString(text));
    }
}

bool QtUserInterface::AskQuestion(std::string_view text) {
    return QMessageBox::question(parent_, ToQString(Translate("Confirm")), ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtUserInterface::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void QtUserInterface::SetStatusText(std::string_view text) {
    if (onStatusText) onStatusText(std::string(text));
}

void QtUserInterface::SetProgress(long position, long maximum) {
    if (onProgress) onProgress(position, maximum);
}

}  // namespace colvanta
