#pragma once

#include <chrono>
#include <stop_token>
#include <string>

namespace colvanta {

// Whether a file's name begins with "~", as editors' temporary files do, or is one of
// this program's own temporaries: such files are never converted, from the list or from a
// watch.
bool IsTemporaryName(const std::string& path);

// Waits while another process holds `path` open for writing, at most `timeout`. Returns
// at once when the file cannot be opened at all (the conversion then says why) and soon
// after a stop is asked for.
void WaitWhileInUse(const std::string& path, std::chrono::milliseconds timeout,
                    std::stop_token stop);

}  // namespace colvanta
