#pragma once

#include "shell/application_core.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace colvanta {

// One conversion with standard input as the source ("-") or standard output as the
// destination ("-o -"), or both, for pipes: colvanta --format csv - -o - < r.prn | head;
// and one into a device or a FIFO, written as it is.
// How much of standard input a run copies at most, unless --max-input says otherwise.
inline constexpr std::uint64_t kDefaultMaxInput = std::uint64_t{4} << 30;

struct StreamsConversion {
    bool fromStandardInput = false;
    bool toStandardOutput = false;
    std::string source;             // the file, when not standard input
    std::string destination;        // "-o FILE", when not standard output
    std::string outputDevice;       // "-o FILE" where FILE is a device or a FIFO
    std::string destinationFolder;  // "--output-dir DIR" for a report read from standard input
    std::string layout;             // "--layout NAME"; otherwise chosen by the file's name
    std::string encoding;           // "--encoding NAME"; otherwise the layout's, or detected
    bool plainNumbers = false;      // "--plain-numbers", or the setting
    ColumnDetection detection = ColumnDetection::Auto;  // "--detection", or the setting
    std::uint64_t maxInput = kDefaultMaxInput;          // "--max-input SIZE"
};

// A folder of this run's own under $TMPDIR (or /tmp), removed with everything in it.
// Throws Failure when it cannot be made.
class PrivateFolder {
  public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }  // with a final "/"

  private:
    std::string path_;
};

// Standard input copied whole into a file of `folder`, for what needs a file to read;
// its path. Throws Failure naming standard input when it cannot be read, holds more than
// `maxBytes`, would leave the folder's file system with less than 5% free, or `stop()`
// became true (a signal ends a wait for input at once).
std::string CopyStandardInput(const PrivateFolder& folder, std::uint64_t maxBytes,
                              const std::function<bool()>& stop);

// "4G", "500M", "64K", "1T" (powers of 1024, with or without "iB" or "B") or a number of
// bytes; none for anything else, or zero.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

// Converts in the run's format through a private temporary folder, logs the result as
// every conversion does, and writes the table to `out` when asked. A workbook is not
// written to a terminal. Errors go to the log; whether the table was written.
bool ConvertThroughStandardStreams(ApplicationCore& core, const StreamsConversion& streams,
                                   std::ostream& out);

}  // namespace colvanta
