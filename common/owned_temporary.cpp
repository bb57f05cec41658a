/*
 * Builds and recognizes the names of temporaries and claim files, and deletes temporaries left by
 * processes that have ended. The name carries all that is needed: the pid and host written into it
 * are parsed back later to decide whether the owner still runs. Building and parsing must
 * therefore change together, and both use the same cleaned host name.
 */
#include "common/owned_temporary.h"
#include "common/whole_number.h"

#include "common/path_helpers.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

namespace colvanta {
namespace {

constexpr std::string_view kMarker = ".colvanta-";
constexpr std::string_view kClaimSuffix = ".colvanta-claim";
constexpr std::size_t kRandomPart = 7;  // ".XXXXXX"
constexpr std::size_t kLongestName = NAME_MAX;

const std::string& HostName() {
    static const std::string name = [] {
        char buffer[HOST_NAME_MAX + 1] = {};
        // The last byte stays zero, so a name cut to the buffer still ends.
        if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string("localhost");
        std::string host;
        for (const char* c = buffer; *c != '\0'; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                               (*c >= '0' && *c <= '9') || *c == '-' || *c == '.';
            // Other characters, "/" and "@" among them, would break the file name or its parsing.
            host += plain ? *c : '_';
        }
        return host;
    }();
    return name;
}

// The owner of a temporary's name, "pid@host"; empty when `name` is none.
std::string OwnerOf(const std::string& name) {
    if (name.empty() || name[0] != '.') return {};
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos || marker + kMarker.size() + kRandomPart > name.size())
        return {};
    if (name[name.size() - kRandomPart] != '.') return {};
    const std::string owner =
        name.substr(marker + kMarker.size(), name.size() - kRandomPart - marker - kMarker.size());
    const std::size_t at = owner.find('@');
    if (at == std::string::npos || at == 0) return {};
    if (!ParseWholeNumber<long>(std::string_view(owner).substr(0, at))) return {};
    return owner;
}

// Whether `name` is a temporary of a process of this host that has ended.
bool IsStale(const std::string& name) {
    const std::string owner = OwnerOf(name);
    const std::size_t at = owner.find('@');
    // A pid means nothing on another host, so temporaries from elsewhere on a shared folder are
    // left alone.
    if (at == std::string::npos || owner.substr(at + 1) != HostName()) return false;
    const long pid = ParseWholeNumber<long>(std::string_view(owner).substr(0, at)).value_or(0);
    if (pid <= 0) return false;
    // This process may still be writing its own temporaries.
    if (pid == getpid()) return false;
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means it runs under
    // another user, so just ESRCH counts as ended.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string ClaimFileOf(const std::string& source) {
    return ExtractFilePath(source) + "." + ExtractFileName(source) + std::string(kClaimSuffix);
}

bool IsOwnedTemporaryName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size check asks for at least one character between the leading dot and the suffix.
    if (name.size() > kClaimSuffix.size() + 1 && name[0] == '.' && name.ends_with(kClaimSuffix))
        return true;
    return !OwnerOf(name).empty();
}

std::string OwnedTemporaryTemplate(const std::string& destination) {
    const std::string suffix =
        std::string(kMarker) + std::to_string(getpid()) + "@" + HostName() + ".XXXXXX";
    std::string name = ExtractFileName(destination);
    // With pid 42 on host pc the suffix takes 22 bytes, which leaves 231 of 255 for the name.
    const std::size_t room = kLongestName - 1 - 1 - suffix.size();  // "." before, "." after
    if (name.size() > room) name.resize(room);
    return ExtractFilePath(destination) + "." + name + "." + suffix.substr(1);
}

void RemoveStaleTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    // "out" and "out/" share one key, and the slash lets entry names be appended directly below.
    const std::string key = folder.empty() ? "./" : WithTrailingSlash(folder);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The folder is marked before the scan, so a second caller returns at once, even while the
        // first is still deleting.
        if (!cleaned.insert(key).second) return;
    }
    DIR* dir = opendir(key.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsStale(name)) unlink((key + name).c_str());
    }
    closedir(dir);
}

}  // namespace colvanta
