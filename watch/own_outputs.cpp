/*
 * Remember stores a file's identity and state under its path, and IsOwn reads the file again and
 * compares all four values. Both first drop expired marks, so the map is kept small without a
 * timer. The queue holds one entry per successful Remember, also for marks already spent or
 * replaced.
 */
#include "watch/own_outputs.h"

#include <sys/stat.h>

namespace colvanta {
namespace {
constexpr auto kMarkLifetime = std::chrono::seconds(30);
}  // namespace

bool OwnOutputs::Read(const std::string& path, Mark& mark) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link is never marked or matched, nor is a folder.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mark.device = st.st_dev;
    mark.inode = st.st_ino;
    mark.size = st.st_size;
    mark.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void OwnOutputs::Forget(Clock::time_point now) {
    while (!order_.empty() && now - order_.front().first > kMarkLifetime) {
        const auto mark = marks_.find(order_.front().second);
        // The path may have been marked again since: with marks made at 0 s and 20 s, the first
        // queue entry expires after 30 s but must not erase the mark of 20 s.
        if (mark != marks_.end() && mark->second.made == order_.front().first) marks_.erase(mark);
        order_.pop_front();
    }
}

void OwnOutputs::Remember(const std::string& path, Clock::time_point now) {
    Forget(now);
    Mark mark;
    if (!Read(path, mark)) return;
    mark.made = now;
    marks_[path] = mark;
    order_.emplace_back(now, path);
}

bool OwnOutputs::IsOwn(const std::string& path, Clock::time_point now) {
    Forget(now);
    const auto known = marks_.find(path);
    Mark current;
    if (known == marks_.end() || !Read(path, current)) return false;
    const Mark& mark = known->second;
    const bool own = current.device == mark.device && current.inode == mark.inode &&
                     current.size == mark.size && current.modifiedNs == mark.modifiedNs;
    if (own) marks_.erase(known);  // its one report has come
    return own;
}

}  // namespace colvanta
