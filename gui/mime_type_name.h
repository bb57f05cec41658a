#pragma once

#include <string>

namespace colvanta {

// The desktop's description of a path's type (its MIME type's comment), at most 80
// characters; the list's own naming when the desktop has none.
std::string MimeTypeName(const std::string& path, bool isFolder);

}  // namespace colvanta
