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

// An English interface text in the current language.
inline QString Tr(std::string_view english) {
    return Text(Translate(english));
}

}  // namespace colvanta
