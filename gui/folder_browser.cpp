/*
 * Wraps Qt's directory chooser, converting between the program's byte strings and Qt's text.
 */
#include "gui/folder_browser.h"

#include "gui/qt_text.h"

#include <QFileDialog>

namespace colvanta {

std::string BrowseForFolder(const std::string& start, QWidget* parent) {
    return Bytes(QFileDialog::getExistingDirectory(parent, QString(), Text(start)));
}

}  // namespace colvanta
