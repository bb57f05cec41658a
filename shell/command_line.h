#pragma once

#include "shell/application_core.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace colvanta {

// The whole file as text: a leading byte-order mark (FF FE, FE FF, EF BB BF) is
// skipped, the rest kept byte for byte. Throws Failure with the reason.
std::string ReadTextSkippingBom(const std::string& path);

// The command-line help, as /? and --help print it.
std::string CommandLineHelpText();

// The command-line job on the core: the switches become the run's options and one
// entry of the manual list, and the batch converts it. Errors go to the log, so that
// the exit code counts them; /? prints the help to `helpOut` instead of converting.
void RunCommandLine(ApplicationCore& core, const std::function<bool()>& stopSignal,
                    std::ostream& helpOut);

}  // namespace colvanta
