// Loaded into the program by a test (LD_PRELOAD): writes each call that puts files on disk,
// renames or deletes them, in order, to the file $SYNC_ORDER_LOG, so that the test sees
// which came first.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

namespace {

void Note(const char* call, const char* path) {
    const char* log = getenv("SYNC_ORDER_LOG");
    if (!log) return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[PATH_MAX + 64];
    const int n = snprintf(line, sizeof line, "%s %s\n", call, path ? path : "");
    if (n > 0) (void)!write(fd, line, static_cast<std::size_t>(n));
    close(fd);
}

void NoteDescriptor(const char* call, int fd) {
    char link[64];
    char path[PATH_MAX] = {};
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) path[n] = '\0';
    Note(call, path);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fdatasync(int fd) {
    NoteDescriptor("fdatasync", fd);
    return Next<int (*)(int)>("fdatasync")(fd);
}

int fsync(int fd) {
    NoteDescriptor("fsync", fd);
    return Next<int (*)(int)>("fsync")(fd);
}

int syncfs(int fd) {
    NoteDescriptor("syncfs", fd);
    return Next<int (*)(int)>("syncfs")(fd);
}

int rename(const char* from, const char* to) {
    Note("rename", to);
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
    Note("unlink", path);
    return Next<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
