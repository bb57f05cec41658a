/*
 * Carries out one conversion for pipes, devices and plain files by giving the converter real paths
 * to work on. Standard input is first copied whole into a private temporary folder, the conversion
 * runs from file to file, and a table bound for standard output or a device is copied there from
 * that folder once it is finished. The folder lives as long as the conversion's try block, so
 * whatever uses its files must end before that. Helpers report trouble by throwing Failure, which
 * the conversion turns into a log line and a false result. Parsing a size text is a separate step
 * that touches none of this state.
 */
#include "shell/standard_streams_conversion.h"

#include "batch/file_conversion.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "common/whole_number.h"
#include "engine/format_table.h"
#include "shell/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace colvanta {
namespace {

constexpr const char* kStandardInput = "(standard input)";
constexpr const char* kStandardOutput = "(standard output)";

// Copies everything from `from` to `to`; false with errno set when either fails. A reader
// that went away (a pipe to head) ends the copy without an error: it wanted no more.
bool CopyAll(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // write() may take fewer bytes than offered, as pipes often do, so the rest is offered
        // again from where it stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno == EPIPE;
            done += w;
        }
    }
}

}  // namespace

PrivateFolder::PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is passed over for /tmp. mkdtemp() overwrites the six X's inside
    // `name` itself, so `name` holds the real path afterwards.
    std::string name = std::string(base && *base == '/' ? base : "/tmp") + "/colvanta-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        throw Failure(FormatTranslated("Cannot create file %s", name));
    path_ = name + "/";
}

PrivateFolder::~PrivateFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the program.
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    const auto number = ParseDigits<std::uint64_t>(std::string_view(text).substr(0, digits));
    if (!number || *number == 0) return std::nullopt;
    std::string unit = LowerCaseAscii(text.substr(digits));
    // "ib" has to be tried before "b": "kib" becomes "k", while cutting "b" first would leave
    // "ki", which is no unit. The size test keeps a lone "b" whole; it is accepted below as plain
    // bytes.
    for (const char* tail : {"ib", "b"}) {
        if (unit.size() > 1 && unit.ends_with(tail)) {
            unit.resize(unit.size() - std::strlen(tail));
            break;
        }
    }
    int shift = 0;
    if (unit == "k") {
        shift = 10;
    } else if (unit == "m") {
        shift = 20;
    } else if (unit == "g") {
        shift = 30;
    } else if (unit == "t") {
        shift = 40;
    } else if (!unit.empty() && unit != "b") {
        return std::nullopt;
    }
    // Checked before shifting, since the shift would silently drop high bits. For "t" the limit is
    // UINT64_MAX >> 40 = 16777215, so "16777215T" passes and "16777216T" gives none.
    if (*number > (UINT64_MAX >> shift)) return std::nullopt;
    return *number << shift;
}

std::string CopyStandardInput(const PrivateFolder& folder, std::uint64_t maxBytes,
                              const std::function<bool()>& stop) {
    const std::string path = folder.path() + "stdin.prn";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure(FormatTranslated("Cannot create file %s", path));
    // Ends the copy by throwing, so no caller continues after it. The reason is already a string
    // when close() runs, so close() cannot change the errno it was made from.
    auto fail = [&](const std::string& reason) {
        close(fd);
        throw Failure(FormatTranslated("Cann't read %s, error reason is %s",
                                       std::string(kStandardInput), reason));
    };
    constexpr std::uint64_t kLookAtSpaceEvery = std::uint64_t{1} << 20;
    std::uint64_t total = 0;
    std::uint64_t spaceLookedAt = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        // A signal that interrupts the wait for input shows up as EINTR; without a stop request
        // the read is simply tried again.
        if (n < 0 && errno == EINTR) {
            if (stop()) fail(Translate("the run was stopped"));
            continue;
        }
        if (n < 0) fail(std::strerror(errno));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Tested before the chunk is written, so the copy never grows past the limit; input of
        // exactly `maxBytes` is accepted.
        if (total > maxBytes) {
            fail(FormatTranslated("it holds more than %s bytes; --max-input SIZE allows more",
                                  std::to_string(maxBytes)));
        }
        // Looks at the first chunk, then after each further 1 MiB. With full 64 KiB reads that is
        // at 65536 bytes and next at 1114112.
        if (total - spaceLookedAt >= kLookAtSpaceEvery || spaceLookedAt == 0) {
            spaceLookedAt = total;
            struct statvfs fs {};
            if (fstatvfs(fd, &fs) == 0 && fs.f_blocks > 0) {
                const std::uint64_t free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
                const std::uint64_t size = std::uint64_t{fs.f_blocks} * fs.f_frsize;
                // One twentieth of the file system plus 1 MiB must be free; the extra allows for
                // what is written before the next look. On 100 GiB that is 5 GiB and 1 MiB.
                if (free < size / 20 + kLookAtSpaceEvery) {
                    fail(FormatTranslated(
                        "the file system of %s would have less than 5%% free space; set TMPDIR "
                        "to a folder with more room, or give the report as a file",
                        folder.path()));
                }
            }
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                if (stop()) fail(Translate("the run was stopped"));
                continue;
            }
            if (w < 0) fail(std::strerror(errno));
            done += w;
        }
        // Input that flows steadily may never be interrupted, so the stop request is also asked
        // after each chunk.
        if (stop()) fail(Translate("the run was stopped"));
    }
    // Some write errors surface only at close. `fail` is not used here because it would close the
    // descriptor a second time.
    if (close(fd) != 0) {
        throw Failure(FormatTranslated("Cann't read %s, error reason is %s",
                                       std::string(kStandardInput), std::strerror(errno)));
    }
    return path;
}

bool ConvertThroughStandardStreams(ApplicationCore& core, const StreamsConversion& streams,
                                   std::ostream& out) {
    Logger& log = core.log();
    const FormatChoice format = core.CurrentFormat();
    // A closed descriptor 1 has been replaced by /dev/null, where writing would seem to succeed,
    // so the remembered state is asked instead.
    if (streams.toStandardOutput && StandardOutputWasClosed()) {
        log.AddErrorLog(FormatTranslated("Error, cannot write to standard output: %s",
                                         std::string(std::strerror(EBADF))));
        return false;
    }
    if (streams.toStandardOutput && IsWorkbookExtension(format.extension) && isatty(1)) {
        log.AddErrorLog(
            Translate("Error, a workbook is not written to a terminal; give -o FILE, "
                      "or a text format such as --format csv"));
        return false;
    }
    try {
        // Declared first in the block, so it outlives the conversion and is removed on each way
        // out, exceptions included.
        const PrivateFolder folder;
        std::string source = streams.source;
        if (streams.fromStandardInput) {
            source = CopyStandardInput(folder, streams.maxInput, [&core] {
                return core.stopRequested && core.stopRequested();
            });
        }
        // Standard output and a device are written when the table is complete.
        const bool copiedOut = streams.toStandardOutput || !streams.outputDevice.empty();
        std::string destination = streams.destination;
        if (copiedOut) {
            destination = folder.path() + "stdout" + format.extension;
        } else if (destination.empty()) {
            // With an extension of ".csv" and no folder given, the table goes to "./stdin.csv".
            destination =
                WithTrailingSlash(streams.destinationFolder.empty() ? std::string(".")
                                                                    : streams.destinationFolder) +
                "stdin" + format.extension;
        }
        const std::string sourceName = streams.fromStandardInput ? kStandardInput : source;
        const std::string destinationName = streams.toStandardOutput       ? kStandardOutput
                                            : streams.outputDevice.empty() ? destination
                                                                           : streams.outputDevice;
        // The callbacks refer to `format` and `streams` instead of copying them, so `env` must not
        // outlive this call.
        BatchEnvironment env{core.ui(), log, core.regional(), [&format] { return format; }};
        env.plainNumbers = [&streams] { return streams.plainNumbers; };
        env.detection = [&streams] { return streams.detection; };
        env.layoutsFolder = core.LayoutsFolder();
        ConversionInRun run;
        if (copiedOut) {
            // Standard output or the device takes the table once it is complete.
            run.deliver = [&]() -> std::string {
                // The copy writes to descriptor 1 directly, past the stream's buffer; text still
                // buffered in `out` would otherwise come after the table.
                out.flush();
                const int fd = open(destination.c_str(), O_RDONLY | O_CLOEXEC);
                // A FIFO's open waits for its reader, as any writer's does.
                const int to = streams.toStandardOutput
                                   ? 1
                                   : open(streams.outputDevice.c_str(), O_WRONLY | O_CLOEXEC);
                bool copied = fd >= 0 && to >= 0 && CopyAll(fd, to);
                // Saved at once, because the close() calls below may overwrite errno.
                int copyError = errno;
                if (fd >= 0) close(fd);
                // Descriptor 1 stays open for the rest of the program; only a device opened here
                // is closed. A close error counts only after a good copy, so an earlier reason is
                // kept.
                if (to > 2 && close(to) != 0 && copied) {
                    copied = false;
                    copyError = errno;
                }
                return copied ? std::string() : std::string(std::strerror(copyError));
            };
        }
        const ConversionOutcome outcome = ConvertAndReport(
            env,
            {source, destination, format.codeText, streams.layout, streams.encoding, sourceName,
             destinationName, !streams.fromStandardInput},
            run);
        // A table whose layout's promises do not hold is written all the same.
        if (outcome.result != ConversionResult::Converted) return false;
        log.SaveLogs();
        return true;
    } catch (const Failure& failure) {
        log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(failure.what())));
        return false;
    }
}

}  // namespace colvanta
