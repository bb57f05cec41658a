#pragma once

#include <string>
#include <vector>

class QObject;
class QWidget;

namespace colvanta {

// Puts every caption, hint, title, tab text and column caption of `root` and the widgets
// and actions below it into the current language. The English texts they were built with
// are remembered the first time, so that a later call translates from English again.
// Texts of several lines are translated line by line.
void TranslateWidgetTree(QWidget& root);

// Data shown in a widget (a path, a preview, counts) is never translated.
void MarkAsData(QObject& object);

// Sets a window title from English, translated now and on each later translation.
void SetEnglishTitle(QWidget& window, const char* english);

// The English lines the widgets below `root` were built with (what translators need).
std::vector<std::string> EnglishTextsOf(QWidget& root);

}  // namespace colvanta
