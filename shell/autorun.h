#pragma once

#include <string>

namespace colvanta {

// The per-user log-on start of the program: the XDG autostart entry
// "<config>/autostart/Colvanta.desktop" that runs the executable without parameters.
// `configHome` is $XDG_CONFIG_HOME (or ~/.config).
std::string AutorunEntryPath(const std::string& configHome);
// Writes the entry (on) or removes it (off). Throws Failure("Failed to set data for
// 'Colvanta'") when the entry cannot be written.
void SetAutorunEntry(bool on, const std::string& executable, const std::string& configHome);
// The value of Exec= for a path, quoted and escaped as desktop entries require.
std::string DesktopExecValue(const std::string& executable);
// $XDG_CONFIG_HOME, or ~/.config.
std::string ConfigHome();

}  // namespace colvanta
