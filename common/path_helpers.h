#pragma once

#include <string>
#include <string_view>

namespace colvanta {

// Path helpers on "/"-separated paths.

// The text after the last "/".
std::string ExtractFileName(std::string_view path);
// The text up to and including the last "/" (empty when there is none).
std::string ExtractFilePath(std::string_view path);
// The folder of a path without its trailing "/"; the root keeps its "/".
std::string ExtractFileDir(std::string_view path);
// The text from the last "." of the file name, dot included (empty when there is none).
std::string ExtractFileExt(std::string_view path);
// Replaces the extension, or appends `extension` when there is none.
std::string ChangeFileExt(std::string_view path, std::string_view extension);
// Folds only the ASCII letters A to Z, so that other bytes of a path stay as they are.
std::string LowerCaseAscii(std::string_view text);
// The folder with a trailing "/" (an empty text stays "/"-less: it names no folder).
std::string WithTrailingSlash(std::string folder);
// Whether both paths name one existing file (the same inode, by any name or link).
bool IsSameFile(const std::string& a, const std::string& b);
// Whether `path` names an existing folder (links followed).
bool IsFolder(const std::string& path);

}  // namespace colvanta
