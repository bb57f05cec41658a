#pragma once

#include <string>

namespace colvanta {

// Named temporary files that say whose they are: ".<name>.colvanta-<pid>@<host>.XXXXXX"
// beside the file they will replace. A process killed while writing leaves one behind;
// any later process on the same host removes it once its owner is gone.

// The mkstemp template for a temporary that will replace `destination`. Long names are
// shortened so that the temporary's name still fits the file system.
std::string OwnedTemporaryTemplate(const std::string& destination);

// The file that claims `source` while a watch converts it: ".<name>.colvanta-claim".
std::string ClaimFileOf(const std::string& source);

// Whether the last name of `path` is such a temporary or a claim, of any process or
// host: never a report to convert.
bool IsOwnedTemporaryName(const std::string& path);

// Removes the temporaries in `folder` whose owner no longer runs on this host. Looks at
// each folder once per process: a folder is cleaned when the first file is written to it.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace colvanta
