#pragma once

#include "common/translate.h"

#include <QString>

#include <string>
#include <string_view>

namespace colvanta {

// The core speaks UTF-8 bytes; Qt speaks QString.
inline QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// An English interface text in the current language, for texts set as they are shown.
inline QString Tr(std::string_view english) {
    return Text(Translate(english));
}

// An English caption of a widget: TranslateWidgetTree translates it, and again after
// each change of language.
inline QString En(std::string_view english) {
    return Text(english);
}

}  // namespace colvanta
