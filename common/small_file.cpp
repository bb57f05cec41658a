/*
 * Reads a regular file of limited size into a string, using one descriptor for the checks and the
 * reads, so that the file examined is the file read.
 */
#include "common/small_file.h"

#include "common/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace colvanta {

std::string ReadSmallRegularFile(const std::string& path, off_t largest,
                                 const std::string& tooLarge) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileUnreadable{errno, std::strerror(errno)};
    // Closes the descriptor before throwing; errno is passed as an argument, so close cannot
    // change it first.
    const auto fail = [fd](int error, const std::string& reason) {
        close(fd);
        throw FileUnreadable{error, reason};
    };
    struct stat st {};
    if (fstat(fd, &st) != 0) fail(errno, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) fail(0, Translate("not a regular file"));
    if (st.st_size > largest) fail(0, tooLarge);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, std::strerror(errno));
        // The file shrank since fstat; the final resize drops the unfilled tail. Bytes appended
        // since then are not read.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    return bytes;
}

}  // namespace colvanta
