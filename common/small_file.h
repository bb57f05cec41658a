#pragma once

#include <sys/types.h>

#include <string>

namespace colvanta {

// Why ReadSmallRegularFile read nothing.
struct FileUnreadable {
    int error = 0;  // errno when the system said why, else 0
    std::string reason;
};

// The whole of a small regular file: a list or a word list a person may have edited.
// Opened without blocking and checked before reading, so that a FIFO, a device or a
// folder in its place is refused instead of waited on or read without end. Throws
// FileUnreadable with the reason ("No such file or directory", "not a regular file",
// `tooLarge` when it holds more than `largest` bytes).
std::string ReadSmallRegularFile(const std::string& path, off_t largest,
                                 const std::string& tooLarge);

}  // namespace colvanta
