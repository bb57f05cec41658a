#pragma once

#include "common/byte_sink.h"
#include "common/folder_sync.h"

#include <cstdint>
#include <optional>
#include <string>

namespace colvanta {

// Writes a file through a temporary file in the same folder and renames it over the
// destination only in Commit, so that a failure or a crash never leaves a half-written
// file and an existing destination is replaced only by a complete new one. The temporary
// has no name until Commit (O_TMPFILE), so that even a killed process leaves nothing;
// where the file system cannot do that it is a named one that says whose it is
// (owned_temporary.h), removed on destruction or by a later run.
class ReplacementFile : public ByteSink {
  public:
    // Throws Failure("Cannot create file %s") when the temporary cannot be made or the
    // destination is a folder. The file gets the permission bits `mode` when given;
    // otherwise a replaced file keeps its own and a new one gets 0666 less the umask.
    explicit ReplacementFile(std::string destination, std::optional<unsigned> mode = std::nullopt);
    ~ReplacementFile() override;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void Write(std::string_view bytes) override;
    // Writes `bytes` at `offset`, unbuffered; threads may write different ranges at
    // once. Not to be mixed with Write.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Renames the complete file over the destination. It is on disk first (its data
    // before the rename, its folder after it), unless `later` takes its folder to be put
    // on disk with others at the end of a run.
    void Commit(FolderSync* later = nullptr);

    const std::string& destination() const { return destination_; }
    // A path that opens the file being written, for a library that writes a file by its
    // name (the temporary may have none yet). Not to be mixed with Write.
    std::string ReopenablePath() const { return "/proc/self/fd/" + std::to_string(fd_); }

    // Off: named temporaries only, as on file systems without unnamed files (tests).
    static void UseUnnamedTemporaries(bool on);

  private:
    void NameTemporary();
    void Flush();
    void WriteAll(std::string_view bytes);
    [[noreturn]] void FailWrite(int error);

    std::string destination_;
    std::string temporary_;
    std::string buffer_;
    int fd_ = -1;
    unsigned mode_ = 0;
};

}  // namespace colvanta
