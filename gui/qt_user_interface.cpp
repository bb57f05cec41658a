/*
 * Shows messages and questions as modal boxes over parent_, each call returning once its box is
 * closed.
 */
#include "gui/qt_user_interface.h"

#include "gui/qt_text.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace colvanta {

// Kinds other than Error share the information box, captioned with the application's name.
void QtUserInterface::ShowMessage(std::string_view text, MessageKind kind) {
    if (kind == MessageKind::Error) {
        QMessageBox::critical(parent_, Tr("Error"), Text(text));
    } else {
        QMessageBox::information(parent_, QCoreApplication::applicationName(), Text(text));
    }
}

// Only Yes gives true; dismissing the box counts as No.
bool QtUserInterface::AskQuestion(std::string_view text) {
    return QMessageBox::question(parent_, Tr("Confirm"), Text(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace colvanta
