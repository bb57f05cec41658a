#pragma once

#include <string>

namespace colvanta {

// Whether another writer still holds the file open, so that reading it now could see
// half of it. False when the path does not exist; true when it cannot be opened.
//
// The test takes and drops a read lease, which the kernel refuses while any process
// has the file open for writing. Where leases are refused for other reasons (a file
// of another owner, a network file system), it looks through /proc for a descriptor
// open for writing on the same file; only processes this user may inspect are seen.
bool IsFileInUse(const std::string& path);

// The /proc fallback on its own, for callers and tests that cannot take a lease.
bool IsOpenForWritingByAnyProcess(const std::string& path);

}  // namespace colvanta
