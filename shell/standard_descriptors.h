#pragma once

#include <iosfwd>
#include <string>

namespace colvanta {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later (the run lock, a log) takes its place and receives its output.
// Called first thing; remembers which ones were closed.
void OpenClosedStandardDescriptors();

// Why what was written to `out`, standard output, did not reach it: it was closed when
// the program started, or a write failed (a full disk, a closed pipe aside). Empty when
// it did. Flushes `out` first.
std::string StandardOutputProblem(std::ostream& out);
// Whether standard output was closed when the program started: nothing written there
// reaches anyone.
bool StandardOutputWasClosed();

}  // namespace colvanta
