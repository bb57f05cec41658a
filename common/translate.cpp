#include "common/translate.h"

namespace colvanta {

std::string Translate(std::string_view text) {
    return std::string(text);
}

}  // namespace colvanta
