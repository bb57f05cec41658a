#pragma once

// What a test can see of a process from outside, through /proc, so that it waits for a
// state instead of sleeping for a time that may be too short on a loaded machine.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace colvanta::testing {

// Polls `done` every 10 ms until it holds; false when `limit` passed first.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Whether `pid` watches the folder at `path` with inotify (through any descriptor).
bool WatchesFolder(pid_t pid, const std::string& path);

// Whether the main thread of `pid` is in the system call `number` (SYS_flock...).
bool MainThreadIn(pid_t pid, long number);

// Whether the main thread of `pid` is in a sleep of fixed length (nanosleep), as a loop
// that waits for a file's writer is; idle waits for work use other calls.
bool MainThreadSleeps(pid_t pid);

// Whether the file at `path` holds `text`.
bool FileHolds(const std::string& path, const std::string& text);

}  // namespace colvanta::testing
