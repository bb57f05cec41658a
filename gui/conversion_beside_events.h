#pragma once

#include "batch/manual_batch.h"

#include <functional>
#include <string>

namespace colvanta {

// Runs `work` on a thread of its own while the window goes on serving its events - it
// repaints, shows how far a long file is, takes stop clicks - and returns when the work
// is done; what the work throws is thrown here. The work reaches the window only through
// calls carried out on the window's thread (OnMainThread).
void RunBesideEvents(const std::function<void()>& work);

// One conversion run so, for a watched file: it tells the window nothing.
std::string ConvertBesideEvents(const BatchEnvironment::Conversion& conversion);

}  // namespace colvanta
