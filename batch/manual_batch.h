#pragma once

#include "batch/manual_list.h"
#include "common/conversion_log.h"
#include "common/date_time_format.h"
#include "common/folder_sync.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/column_detection.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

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

// The manual batch: converts the ticked entries of the list one after another, each
// file through ConvertAndReport, and can be stopped between files. It never waits on a
// person: the window runs it on a thread of its own.
class ManualBatch {
  public:
    ManualBatch(ManualList& list, BatchEnvironment environment);
    // Runs the whole list once; true when it ran to its end or was stopped. A confirmed
    // stop logs, as an error, how many of the files were converted ("stopped after 18 of
    // 60 files": the rest are still counted). Errors that escape a step (a destination
    // folder that cannot be made, an invalid exclude mask) are thrown to the caller.
    bool RunManualBatch();
    void ConvertListEntry(int index);
    // One conversion with its log line, and the source deleted after it when asked for;
    // the report follows the layout named `layout`, or the one whose mask matches it, and
    // is read in `encoding` when one is named.
    // Cells of a layout's number columns that are no numbers make the log line an error,
    // and the source is then kept. A source is deleted only while it is still the file
    // that was converted, and no other program writes it.
    ConversionResult ConvertAndReport(const std::string& source, const std::string& destination,
                                      const std::string& formatCodeText,
                                      const std::string& layout = {},
                                      const std::string& encoding = {});

    int FolderFileCounter = 0;
    // How many files the last run converted, those it could not and why, and the
    // errors of the run as a whole ("stopped after ..."), for a summary.
    int filesConverted = 0;
    std::vector<FileFailure> failures;
    std::vector<std::string> runErrors;
    // The folder of the last file written; empty when none was.
    std::string outputFolder;

  private:
    using FileVisitor = std::function<void(const std::string& path, const std::string& folder)>;
    // Calls `visit` for each file the entry converts: the file itself (folder empty), or
    // the files of its folder that pass its filter and exclude words, with the folder
    // searched. Returns how many files the folder search found, -1 for a file entry.
    // Folders that cannot be read are logged and counted as failures with
    // `reportUnreadable`.
    std::int64_t VisitEntryFiles(const ManualListEntry& entry, const FileVisitor& visit,
                                 bool reportUnreadable = true);
    // Counts the files and bytes of the whole run for the user interface.
    void PlanRun();
    // At a check point: whether the run is to stop.
    bool StopDecided() const { return env_.stop.stop_requested(); }
    // Counts a file's outcome in the run and in the row of the entry being converted.
    void RecordOutcome(const std::string& file, const std::string& destination,
                       const std::string& failure);
    std::string CurrentDirectory() const;
    std::string TimeText() const;

    ManualList& list_;
    BatchEnvironment env_;
    bool stopping_ = false;      // a stop was confirmed: files are counted, not converted
    bool runningBatch_ = false;  // in RunManualBatch, which puts its outputs on disk at its end
    FolderSync syncLater_;
    int filesDone_ = 0;
    int filesFound_ = 0;
    int currentEntry_ = -1;  // the list entry being converted; none for a watched file
};

// What the window says when a run ends: "OK, Convert Complete!" when it recorded no
// error; otherwise how many files failed, and one line for each ("file: reason") and for
// each error of the run as a whole.
struct RunSummary {
    bool complete = true;
    std::string heading;
    std::vector<std::string> lines;
};
RunSummary SummarizeRun(int converted, const std::vector<FileFailure>& failures,
                        const std::vector<std::string>& runErrors);

}  // namespace colvanta
