#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace colvanta {

// The files the watches wrote lately, as they were written (device, inode, size and
// modification time), so that a watch whose folder and filter hold its own outputs does
// not convert them again. A file changed since is someone else's again. A mark is
// forgotten when its output's report came, or half a minute after it was made: that
// report comes within a few batch intervals.
class OwnOutputs {
  public:
    using Clock = std::chrono::steady_clock;

    // Marks `path` as written now, as it is on disk.
    void Remember(const std::string& path, Clock::time_point now = Clock::now());
    // Whether `path` is still exactly as this program wrote it; its mark is then spent.
    bool IsOwn(const std::string& path, Clock::time_point now = Clock::now());

  private:
    struct Mark {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        Clock::time_point made;
    };
    static bool Read(const std::string& path, Mark& mark);
    void Forget(Clock::time_point now);

    std::map<std::string, Mark> marks_;
    std::deque<std::pair<Clock::time_point, std::string>> order_;  // oldest first
};

}  // namespace colvanta
