/*
 * Lets a test wait for a state of another process: WaitUntil repeats a check, and the other
 * functions are checks that read /proc or a file once and answer false when it cannot be read.
 */
#include "testing/process_state.h"

#include <sys/stat.h>
#include <sys/syscall.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace colvanta::testing {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The check comes before the clock, so it runs at least once even with a limit of zero, and
    // once more after the last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool WatchesFolder(pid_t pid, const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    std::ostringstream inode;
    // The kernel writes the inode in hexadecimal. The spaces on both sides make it match whole:
    // inode 255 is sought as " ino:ff " and does not match "ino:ff1".
    inode << " ino:" << std::hex << st.st_ino << ' ';
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fdinfo";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("inotify wd:", 0) == 0 && line.find(inode.str()) != std::string::npos)
                return true;
        }
    }
    return false;
}

bool MainThreadIn(pid_t pid, long number) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long current = -1;
    // A running thread shows the word "running", so reading a number fails. The failed read sets
    // current to 0, which is a real call number on some machines, so success is tested first.
    return file >> current && current == number;
}

bool MainThreadSleeps(pid_t pid) {
#ifdef SYS_nanosleep
    if (MainThreadIn(pid, SYS_nanosleep)) return true;
#endif
    return MainThreadIn(pid, SYS_clock_nanosleep);
}

bool FileHolds(const std::string& path, const std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str().find(text) != std::string::npos;
}

}  // namespace colvanta::testing
