#pragma once

#include "common/user_interface.h"

#include <chrono>
#include <functional>
#include <string>

namespace colvanta {

// Whether a file's name begins with "~", as editors' temporary files do, or is one of
// this program's own temporaries: such files are never converted, from the list or from a
// watch.
bool IsTemporaryName(const std::string& path);

// Waits while another process holds `path` open for writing, at most `timeout`, letting
// the user interface run between looks. Returns at once when the file cannot be opened
// at all (the conversion then says why) and as soon as stop() is true.
void WaitWhileInUse(const std::string& path, UserInterface& ui, std::chrono::milliseconds timeout,
                    const std::function<bool()>& stop);

}  // namespace colvanta
