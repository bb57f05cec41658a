#pragma once

#include "batch/manual_batch.h"

#include <string>

namespace colvanta {

// Runs a conversion on a thread of its own while `ui` processes the window's events, so
// that the window repaints, shows how far a long file is, and takes stop clicks. The
// conversion is told nothing of the window (it may not touch it from its thread); an
// exception it throws is thrown here.
std::string ConvertBesideEvents(const BatchEnvironment::Conversion& conversion, UserInterface& ui);

}  // namespace colvanta
