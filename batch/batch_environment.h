#pragma once

#include "common/conversion_log.h"
#include "common/date_time_format.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/column_detection.h"

#include <functional>
#include <stop_token>
#include <string>

namespace colvanta {

// The destination format of a run, read afresh for every file.
struct FormatChoice {
    std::string codeText;   // "-4143"
    std::string extension;  // ".xls"
};

// What a batch run reads and whom it tells, besides the list.
struct BatchEnvironment {
    UserInterface& ui;
    ConversionLog& log;
    const RegionalSettings& regional;
    std::function<FormatChoice()> format;
    std::function<bool()> deleteSourceAfterConversion = [] { return false; };
    // Text formats write numbers as "-1234.56" and dates as yyyy-mm-dd.
    std::function<bool()> plainNumbers = [] { return false; };
    std::function<ColumnDetection()> detection = [] { return ColumnDetection::Auto; };
    std::function<LocalTime()> clock = LocalTime::Now;
    std::function<std::string()> currentDirectory = {};  // the process's, when not set
    // A decided stop (Ctrl+C, or "Yes" to the window's question): the run stops before
    // its next file and ends a wait for a writer.
    std::stop_token stop = {};
    long inUseTimeoutMs = 300000;
    // The folder of the report layouts; none when empty.
    std::string layoutsFolder = {};
    // Runs one conversion and gives its error text; the window runs a watched file's on a
    // thread of its own while it goes on serving its events. Unset: it runs here.
    using Conversion = std::function<std::string()>;
    std::function<std::string(const Conversion&)> runConversion = {};
};

// How one conversion ended. A watch tries a failed file again later; what follows from the
// report alone is final.
enum class ConversionResult {
    Converted,            // written (cells a layout promised as numbers may have failed)
    RefusedForTheReport,  // empty, not a text report, beyond the format's limits
    Failed,               // anything outside the report: destination, layouts, deletion
};

// A file a run could not convert, and why (the reason without the log line's frame).
struct FileFailure {
    std::string file;
    std::string reason;
};

}  // namespace colvanta
