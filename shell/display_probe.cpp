/*
 * Finds out whether a display server accepts a connection by connecting to its socket and closing
 * it again, without speaking its protocol. The environment decides which server is tried: its
 * variables lead to a Unix socket path, an abstract socket name or a TCP port, and all of these
 * end in the same connect with a time limit. Nothing is kept between calls, so a later call sees a
 * server that has started or gone since.
 */
#include "shell/display_probe.h"

#include "common/whole_number.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace colvanta {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Connects, giving up after `timeoutMs`; true when the other side accepted.
bool Connects(int family, const sockaddr* address, socklen_t length, int timeoutMs) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected = connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        // A socket also becomes writable when its connect fails, so SO_ERROR must be read as well.
        // A poll that times out returns 0 and counts as no answer.
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(&waiting, 1, timeoutMs) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return connected;
}

bool UnixSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // In an abstract name each byte within the length counts, so the length must end with the
    // name: "/tmp/.X11-unix/X5" has 17 bytes, plus 1 for the leading NUL and the offset of
    // sun_path.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, 1000);
}

// `display` must not be empty, since front() is read at once; CanOpenDisplay tests that first.
bool WaylandAnswers(const std::string& display) {
    std::string path = display;
    if (path.front() != '/') {
        const std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + display;
    }
    return UnixSocketAnswers(path, false);
}

// DISPLAY is "[host]:number[.screen]".
bool XServerAnswers(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    // With at most five digits the port sum below stays small: 6000 + 99999 = 105999 fits an int.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 5)
        return false;
    if (host.empty() || host == "unix") {
        const std::string socketPath = "/tmp/.X11-unix/X" + number;
        return UnixSocketAnswers(socketPath, true) || UnixSocketAnswers(socketPath, false);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Display 5 of a named host listens on TCP port 6005.
    const std::string port = std::to_string(6000 + ParseWholeNumber<int>(number).value_or(0));
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next)
        answered = Connects(a->ai_family, a->ai_addr, a->ai_addrlen, 1000);
    freeaddrinfo(found);
    return answered;
}

}  // namespace

bool CanOpenDisplay() {
    const std::string platform = Variable("QT_QPA_PLATFORM");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    const std::string x = Variable("DISPLAY");
    // Platforms that draw into memory, or that Qt tries in a list: taken as they are.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
        return true;
    // A platform named outright has no fallback: "xcb" with only WAYLAND_DISPLAY set gives false.
    if (platform.rfind("xcb", 0) == 0) return !x.empty() && XServerAnswers(x);
    if (platform.rfind("wayland", 0) == 0) return !wayland.empty() && WaylandAnswers(wayland);
    return (!wayland.empty() && WaylandAnswers(wayland)) || (!x.empty() && XServerAnswers(x));
}

std::string NamedDisplay() {
    // The first variable that is set wins, so QT_QPA_PLATFORM=xcb hides DISPLAY=:5 in the message.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const std::string value = Variable(name);
        if (!value.empty()) return std::string(name) + "=" + value;
    }
    return "";
}

}  // namespace colvanta
