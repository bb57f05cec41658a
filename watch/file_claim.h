#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace colvanta {

// A claim on one watched file while it is converted, so that no two processes — two
// watch services, the window beside a service, or programs on machines that share the
// folder — convert it at once. The claim is a file beside the source,
// ".<name>.colvanta-claim", made exclusively (which network file systems honour too)
// and locked while it is held, so that a claim whose owner died on this machine is taken
// over at once; one of another machine is taken over after an hour. In a folder that
// takes no new file, the source itself is locked instead (this machine only).
class FileClaim {
  public:
    // The claim on `source`; none while another process holds one.
    static std::optional<FileClaim> Take(const std::string& source);

    FileClaim(FileClaim&& other) noexcept;
    FileClaim& operator=(FileClaim&&) = delete;
    FileClaim(const FileClaim&) = delete;
    ~FileClaim();

  private:
    FileClaim(int fd, std::string claimPath) : fd_(fd), claimPath_(std::move(claimPath)) {}

    int fd_ = -1;
    std::string claimPath_;  // empty when the source itself is locked
};

// Whether `source`, as it is now (its size and time), was converted into `destination` by
// any converter, this one or another (its memory elsewhere, another machine): the mark is
// kept with the file itself, in an extended attribute, where its file system keeps them.
bool WasConvertedTo(const std::string& source, const std::string& destination);
// Marks `source`, in the version that was converted (its size and modification time), as
// converted into `destination`; nothing where the file system or the file's permissions
// keep no mark.
void MarkConvertedTo(const std::string& source, std::int64_t size, std::int64_t modifiedNs,
                     const std::string& destination);

}  // namespace colvanta
