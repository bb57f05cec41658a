/*
 * Turns the ticked list entries into files and converts them one after another, keeping totals for
 * the run and for each row. VisitEntryFiles expands an entry for both PlanRun and
 * ConvertListEntry, so the planned count follows the same selection as the conversion.
 * ConvertListEntry resolves each file's destination and passes it to ConvertAndReport, whose
 * outcome RecordOutcome books under the row that currentEntry_ names. A stop does not leave the
 * loop: stopping_ makes the remaining visits count files only. Outputs whose syncing was put off
 * are synced after the loop, before the logs are saved.
 */
#include "batch/manual_batch.h"

#include "batch/destination_rule.h"
#include "batch/file_search.h"
#include "batch/report_layouts.h"
#include "batch/source_readiness.h"
#include "batch/wildcard_mask.h"
#include "common/failure.h"
#include "common/file_in_use.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>

namespace colvanta {

// The list is held by reference: it must outlive the batch, which writes each row's outcome into
// it.
ManualBatch::ManualBatch(ManualList& list, BatchEnvironment environment)
    : list_(list), env_(std::move(environment)) {}

std::string ManualBatch::CurrentDirectory() const {
    if (env_.currentDirectory) return env_.currentDirectory();
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

bool ManualBatch::RunManualBatch() {
    env_.log.ClearErrors();
    // The same object can run again, so totals start from zero, and unticked rows lose their
    // earlier outcome too.
    filesDone_ = filesFound_ = filesConverted = 0;
    failures.clear();
    runErrors.clear();
    outputFolder.clear();
    for (ManualListEntry& entry : list_.entries) entry.outcome = {};
    stopping_ = false;
    // ConvertAndReport reads this flag: put-off syncing and the wait for a writer apply to files
    // of a run only.
    runningBatch_ = true;
    if (env_.ui.WantsRunPlan()) PlanRun();
    const int count = static_cast<int>(list_.entries.size());
    for (int index = 0; index < count; ++index) {
        // This check covers entries that are single files; files within a folder are checked again
        // in ConvertListEntry.
        if (StopDecided()) stopping_ = true;
        currentEntry_ = index;
        ConvertListEntry(index);  // after a stop: only counts what is left
    }
    currentEntry_ = -1;
    runningBatch_ = false;
    // A stop during the last file's wait for its writer kept that source: no full run.
    if (StopDecided()) stopping_ = true;
    // A non-empty answer becomes a run error, so the summary is not complete even if no file
    // failed.
    const std::string notOnDisk = syncLater_.SyncAll();
    if (!notOnDisk.empty()) {
        runErrors.push_back(FormatTranslated("the outputs in %s may not be on disk", notOnDisk));
        env_.log.AddErrorLog(
            FormatTranslated("Error, the outputs in %s may not be on disk", notOnDisk));
    }
    env_.ui.SetProgress(0, count);
    env_.ui.SetStatusText("");
    // A run cut short is no success: the log says how far it came.
    if (stopping_) {
        // filesDone_ counts files attempted, failed ones included, so it can exceed
        // filesConverted.
        runErrors.push_back(
            FormatTranslated("stopped after %d of %d files", filesDone_, filesFound_));
        env_.log.AddErrorLog(runErrors.back());
    }
    env_.log.SaveLogs();
    return true;
}

std::int64_t ManualBatch::VisitEntryFiles(const ManualListEntry& entry, const FileVisitor& visit,
                                          bool reportUnreadable) {
    struct stat st {};
    const bool exists = stat(entry.SourcePath.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) {
        // A skipped temporary name still returns -1, which keeps ConvertListEntry from reporting
        // that nothing was found.
        if (!IsTemporaryName(entry.SourcePath)) visit(entry.SourcePath, "");
        return -1;
    }
    // A folder, or a file that is gone: searched as a folder.
    const std::string words = EntryExcludeWords(entry);
    FileSearch find;
    find.Filter = EntryFilter(entry);
    find.Directory = entry.SourcePath;
    find.Recurse = EntryIncludesSubFolders(entry);
    find.ExcludeWords = words;
    // PlanRun walks the same folders before the conversion does; reporting in both would record
    // each failure twice.
    if (reportUnreadable)
        find.Unreadable = [&](const std::string& path, const std::string& reason) {
            // Whatever it holds would otherwise be left out without a word.
            env_.log.AddErrorLog(
                FormatTranslated("Error, Cann't convert %s! Error Reason is %s", path, reason));
            RecordOutcome(path, "", reason);
        };
    find.Finding = [&](const std::string& path) {
        if (IsTemporaryName(path)) return;
        // Files dropped here were already counted by the search, so the returned FileCount can be
        // larger than the number of visits.
        if (!words.empty() && MatchesAnyWord(LowerCaseAscii(path), LowerCaseAscii(words))) return;
        visit(path, entry.SourcePath);
    };
    find.Execute();
    return find.FileCount;
}

void ManualBatch::PlanRun() {
    long files = 0;
    std::uint64_t bytes = 0;
    for (int index = 0; index < static_cast<int>(list_.entries.size()); ++index) {
        const ManualListEntry& entry = list_.entries[static_cast<std::size_t>(index)];
        if (!entry.Checked) continue;
        VisitEntryFiles(
            entry,
            [&](const std::string& path, const std::string&) {
                struct stat st {};
                ++files;
                // A file that cannot be examined adds to the count but not to the bytes.
                if (stat(path.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
            },
            false);
    }
    env_.ui.RunPlanned(files, bytes);
}

void ManualBatch::ConvertListEntry(int index) {
    if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
    // A copy, so that path, rule and filter stay fixed while RecordOutcome writes to the list's
    // own row.
    const ManualListEntry entry = list_.entries[static_cast<std::size_t>(index)];
    if (!entry.Checked) return;
    const int count = static_cast<int>(list_.entries.size());
    env_.ui.SetProgress(index + 1, count);
    FolderFileCounter = 0;
    const std::int64_t searched = VisitEntryFiles(entry, [&](const std::string& path,
                                                             const std::string& folder) {
        ++FolderFileCounter;
        ++filesFound_;
        if (stopping_) return;  // after a stop: only counted
        // In a run, a file entry has just had its check in RunManualBatch; only files of a folder
        // need one here.
        if (!folder.empty() && StopDecided()) {
            stopping_ = true;
            return;
        }
        // Format, clock and current folder are read anew for each file, so a change between two
        // files applies from the next one.
        const FormatChoice format = env_.format();
        const DestinationContext context{env_.regional, env_.clock(), CurrentDirectory(), env_.ui};
        const std::string destination =
            ResolveDestination(path, entry.Rule, format.extension, folder, context);
        env_.ui.SetStatusText(
            folder.empty() ? FormatTranslated("(%d/%d) Converting %s to %s", index + 1, count, path,
                                              destination)
                           : FormatTranslated("Converting Folder \"%s\" (No.%d File: %s to %s)",
                                              folder, FolderFileCounter, path, destination));
        struct stat st {};
        env_.ui.FileStarted(
            path, stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
        ConvertAndReport(path, destination, format.codeText, entry.Layout, entry.Encoding);
        env_.ui.FileFinished();
        ++filesDone_;
    });
    // A folder none of whose files is left to convert (all excluded, say) is no success.
    if (searched >= 0 && FolderFileCounter == 0 && !stopping_) {
        env_.log.AddErrorLog(FormatTranslated("Error, Cann't convert %s! Error Reason is %s",
                                              entry.SourcePath + EntryFilter(entry),
                                              Translate("\"Cann't find files\"")));
        const std::string filter = EntryFilter(entry);
        RecordOutcome(entry.SourcePath, "",
                      filter.empty() ? Translate("it does not exist")
                                     : FormatTranslated("no file matches %s", filter));
    }
}

ConversionResult ManualBatch::ConvertAndReport(const std::string& source,
                                               const std::string& destination,
                                               const std::string& formatCodeText,
                                               const std::string& layout,
                                               const std::string& encoding) {
    ConversionInRun run;
    // A run of many files puts its outputs on disk once at its end; a source to be
    // deleted waits until its own output is on disk, and so does a watched file.
    if (runningBatch_ && !env_.deleteSourceAfterConversion()) run.syncLater = &syncLater_;
    run.waitForWriterBeforeDeleting = runningBatch_;
    const ConversionOutcome outcome = colvanta::ConvertAndReport(
        env_, {source, destination, formatCodeText, layout, encoding}, run);
    // A file can be written and still carry a failure, as when number cells of a layout hold no
    // numbers; it then sets outputFolder but counts as failed.
    RecordOutcome(source, outcome.written ? destination : "", outcome.failure);
    return outcome.result;
}

void ManualBatch::RecordOutcome(const std::string& file, const std::string& destination,
                                const std::string& failure) {
    if (!destination.empty()) outputFolder = ExtractFilePath(destination);
    // Outside a run currentEntry_ is -1, so a file converted then adds to the totals but to no
    // row.
    EntryOutcome* outcome =
        currentEntry_ >= 0 && currentEntry_ < static_cast<int>(list_.entries.size())
            ? &list_.entries[static_cast<std::size_t>(currentEntry_)].outcome
            : nullptr;
    if (failure.empty()) {
        ++filesConverted;
        if (outcome) ++outcome->converted;
        return;
    }
    failures.push_back({file, failure});
    if (!outcome) return;
    ++outcome->failed;
    // The break goes in only between two reasons, so the text neither starts nor ends with one.
    if (!outcome->reasons.empty()) outcome->reasons += "\n";
    outcome->reasons += file + ": " + failure;
}

RunSummary SummarizeRun(int converted, const std::vector<FileFailure>& failures,
                        const std::vector<std::string>& runErrors) {
    RunSummary summary;
    if (failures.empty() && runErrors.empty()) {
        summary.heading = Translate("OK, Convert Complete!");
        return summary;
    }
    // The heading counts failed files only; run errors appear just as lines, so a run stopped at
    // once reads "0 files converted, 0 failed." and is still not complete.
    summary.complete = false;
    summary.heading = FormatTranslated("%d files converted, %d failed.", converted,
                                       static_cast<int>(failures.size()));
    for (const FileFailure& failure : failures)
        summary.lines.push_back(failure.file + ": " + failure.reason);
    summary.lines.insert(summary.lines.end(), runErrors.begin(), runErrors.end());
    return summary;
}

}  // namespace colvanta
