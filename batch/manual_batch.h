#pragma once

#include "batch/batch_environment.h"
#include "batch/file_conversion.h"
#include "batch/manual_list.h"
#include "common/folder_sync.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace colvanta {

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
    // One file through ConvertAndReport (batch/file_conversion.h), its outcome counted in
    // the run and in the row of the entry being converted.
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
