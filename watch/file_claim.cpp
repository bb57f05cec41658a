#include "watch/file_claim.h"

#include "common/owned_temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace colvanta {
namespace {

// A claim of another machine older than this is taken to be left by a program that died.
constexpr time_t kForeignClaimLifetime = 3600;

std::string ThisHost() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return "localhost";
    return buffer;
}

std::string Owner() {
    return std::to_string(getpid()) + "@" + ThisHost() + "\n";
}

std::string ReadOwner(int fd) {
    char buffer[512];
    const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool SameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Whether the claim at `path` was left by a program that is gone; it is then removed.
bool RemoveIfStale(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // released meanwhile: try again
    bool stale = false;
    // A claim's owner holds its lock: one that can be taken has no owner any more, on
    // this machine. Held, the lock also keeps another taker from removing it at once.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::string owner = ReadOwner(fd);
        const std::size_t at = owner.find('@');
        const bool ours = at != std::string::npos && owner.substr(at + 1) == ThisHost() + "\n";
        struct stat st {};
        stale = ours || owner.empty() ||
                (fstat(fd, &st) == 0 && time(nullptr) - st.st_mtime > kForeignClaimLifetime);
        if (stale && SameFile(fd, path)) unlink(path.c_str());
    }
    close(fd);
    return stale;
}

}  // namespace

std::optional<FileClaim> FileClaim::Take(const std::string& source) {
    const std::string claimPath = ClaimFileOf(source);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            open(claimPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);
            const std::string owner = Owner();
            (void)!write(fd, owner.data(), owner.size());
            return FileClaim(fd, claimPath);
        }
        if (errno == EEXIST) {
            if (!RemoveIfStale(claimPath)) return std::nullopt;
            continue;
        }
        if (errno == ENAMETOOLONG) break;
        // A folder that takes no new file: the source itself is locked.
        const int sourceFd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (sourceFd < 0) return FileClaim(-1, {});  // its conversion says why
        if (flock(sourceFd, LOCK_EX | LOCK_NB) != 0) {
            close(sourceFd);
            return std::nullopt;
        }
        return FileClaim(sourceFd, {});
    }
    return FileClaim(-1, {});
}

FileClaim::FileClaim(FileClaim&& other) noexcept
    : fd_(other.fd_), claimPath_(std::move(other.claimPath_)) {
    other.fd_ = -1;
    other.claimPath_.clear();
}

FileClaim::~FileClaim() {
    // Removed while still locked, so that nobody takes it over in between.
    if (!claimPath_.empty() && fd_ >= 0 && SameFile(fd_, claimPath_)) unlink(claimPath_.c_str());
    if (fd_ >= 0) close(fd_);
}

namespace {

// One attribute per destination, so that a file several watches convert, or a copy of
// it carried with its attributes into another watched folder, is still converted by each.
std::string MarkName(const std::string& destination) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a: the same in every build
    for (const unsigned char c : destination) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[48];
    std::snprintf(name, sizeof name, "user.colvanta.%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

// The version of a file its mark names: size and modification time.
std::string VersionText(std::int64_t size, std::int64_t modifiedNs) {
    return std::to_string(size) + ":" + std::to_string(modifiedNs);
}

std::string VersionText(const std::string& source) {
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return VersionText(
        st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

}  // namespace

bool WasConvertedTo(const std::string& source, const std::string& destination) {
    const std::string version = VersionText(source);
    if (version.empty() || destination.empty()) return false;
    char value[96];
    const ssize_t n = lgetxattr(source.c_str(), MarkName(destination).c_str(), value, sizeof value);
    return n > 0 && std::string(value, static_cast<std::size_t>(n)) == version;
}

void MarkConvertedTo(const std::string& source, std::int64_t size, std::int64_t modifiedNs,
                     const std::string& destination) {
    if (destination.empty()) return;
    const std::string version = VersionText(size, modifiedNs);
    // Setting it changes the file's status time only: its version stays as it is.
    lsetxattr(source.c_str(), MarkName(destination).c_str(), version.data(), version.size(), 0);
}

}  // namespace colvanta
