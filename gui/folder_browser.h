#pragma once

#include <functional>
#include <string>

class QWidget;

namespace colvanta {

// Opens the folder chooser at `start` (it can make a new folder); the chosen folder, or
// empty on Cancel. Dialogs hold one as a member so that tests can answer it.
using FolderBrowser = std::function<std::string(const std::string& start, QWidget* parent)>;
std::string BrowseForFolder(const std::string& start, QWidget* parent);

}  // namespace colvanta
