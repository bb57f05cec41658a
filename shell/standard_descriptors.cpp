#include "shell/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace colvanta {
namespace {

bool outputWasClosed = false;

}  // namespace

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: open() fills the gap.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
        if (fd == 1) outputWasClosed = true;
    }
}

bool StandardOutputWasClosed() {
    return outputWasClosed;
}

std::string StandardOutputProblem(std::ostream& out) {
    if (outputWasClosed) return std::strerror(EBADF);
    errno = 0;
    out.flush();
    if (out) return {};
    // A reader that went away wanted no more: that is no error of the run.
    if (errno == EPIPE) return {};
    return std::strerror(errno != 0 ? errno : EIO);
}

}  // namespace colvanta
