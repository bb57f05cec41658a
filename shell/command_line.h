#pragma once

#include "shell/application_core.h"
#include "shell/console_ui.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace colvanta {

// The words of an exclude-words file: a regular file of at most 1 MiB, read whole, a
// leading byte-order mark (FF FE, FE FF, EF BB BF) skipped. Throws Failure with the
// reason for anything else (a folder, a FIFO, a device, a larger file).
std::string ReadExcludeWordsFile(const std::string& path);

// The command-line help, as /?, -h and --help print it.
std::string CommandLineHelpText();
// "Colvanta 2.0 Build130830", as --version prints it.
std::string VersionText();

// The command-line job on the core: the switches become the run's options and one
// entry of the manual list, and the batch converts it. Errors go to the log, so that
// the exit code counts them; /? prints the help to `out` instead of converting, and
// "-o -" writes the converted table there. `console` (may be null) is told when the
// switches ask for quiet.
void RunCommandLine(ApplicationCore& core, const std::function<bool()>& stopSignal,
                    std::ostream& out, ConsoleUi* console = nullptr);

}  // namespace colvanta
