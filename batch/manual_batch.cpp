#include "batch/manual_batch.h"

#include "batch/destination_rule.h"
#include "batch/find_file.h"
#include "batch/source_readiness.h"
#include "batch/wildcard_mask.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/convert_source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

namespace colvanta {
namespace {}  // namespace

ManualBatch::ManualBatch(ManualList& list, BatchEnvironment environment)
    : list_(list), env_(std::move(environment)) {}

std::string ManualBatch::CurrentDirectory() const {
    if (env_.currentDirectory) return env_.currentDirectory();
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::string ManualBatch::TimeText() const {
    return FormatDateTime("hh:nn:ss", env_.clock(), env_.regional);
}

bool ManualBatch::ConfirmStop() {
    if (env_.stopSignal()) StopRequested = true;
    if (!StopRequested) return false;
    if (env_.ui.AskQuestion(Translate("Do you want to stop this conversion?"))) return true;
    StopRequested = false;
    return false;
}

bool ManualBatch::RunManualBatch() {
    env_.log.ClearErrors();
    env_.ui.ProcessPendingEvents();
    filesDone_ = filesFound_ = 0;
    stopping_ = false;
    const int count = static_cast<int>(list_.entries.size());
    for (int index = 0; index < count; ++index) {
        if (!stopping_ && ConfirmStop()) stopping_ = true;
        ConvertListEntry(index);  // after a stop: only counts what is left
    }
    env_.ui.SetProgress(0, count);
    env_.ui.SetStatusText("");
    // A run cut short is no success: the log says how far it came.
    if (stopping_) {
        env_.log.AddErrorLog(
            FormatTranslated("stopped after %d of %d files", filesDone_, filesFound_));
    }
    env_.log.SaveLogs();
    return true;
}

void ManualBatch::ConvertListEntry(int index) {
    if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
    const ManualListEntry entry = list_.entries[static_cast<std::size_t>(index)];
    if (!entry.Checked) return;
    const int count = static_cast<int>(list_.entries.size());
    env_.ui.SetProgress(index + 1, count);
    const FormatChoice format = env_.format();

    struct stat st {};
    const bool exists = stat(entry.SourcePath.c_str(), &st) == 0;
    if (!exists || S_ISDIR(st.st_mode)) {
        // A folder, or a file that is gone: searched as a folder.
        const std::string filter = EntryFilter(entry);
        const std::string words = EntryExcludeWords(entry);
        FolderFileCounter = 0;
        ThhFindFile find;
        find.Filter = filter;
        find.Directory = entry.SourcePath;
        find.Recurse = EntryIncludesSubFolders(entry);
        find.ExcludeWords = words;
        find.Tag = index;
        find.Ui = &env_.ui;
        find.Finding = [&](ThhFindFile& sender, const std::string& path, bool& /*abort*/) {
            if (IsTemporaryName(path)) return;
            if (!words.empty() && MatchesAnyWord(LowerCaseAscii(path), LowerCaseAscii(words)))
                return;
            ++FolderFileCounter;
            ++filesFound_;
            if (stopping_) return;
            if (ConfirmStop()) {
                stopping_ = true;
                return;
            }
            const FormatChoice current = env_.format();
            const DestinationContext context{env_.regional, env_.clock(), CurrentDirectory(),
                                             env_.ui};
            const std::string destination =
                ResolveDestination(path, entry.Rule, current.extension, sender.Directory, context);
            env_.ui.SetStatusText(
                FormatTranslated("Converting Folder \"%s\" (No.%d File: %s to %s)",
                                 sender.Directory, FolderFileCounter, path, destination));
            ConvertAndReport(path, destination, current.codeText, current.options);
            ++filesDone_;
        };
        find.Execute();
        if (find.FileCount == 0 && !stopping_) {
            env_.log.AddErrorLog(FormatTranslated("Error, Cann't convert %s! Error Reason is %s",
                                                  entry.SourcePath + filter,
                                                  Translate("\"Cann't find files\"")));
        }
        return;
    }
    if (IsTemporaryName(entry.SourcePath)) return;
    ++filesFound_;
    if (stopping_) return;
    const DestinationContext context{env_.regional, env_.clock(), CurrentDirectory(), env_.ui};
    const std::string destination =
        ResolveDestination(entry.SourcePath, entry.Rule, format.extension, "", context);
    env_.ui.SetStatusText(FormatTranslated("(%d/%d) Converting %s to %s", index + 1, count,
                                           entry.SourcePath, destination));
    ConvertAndReport(entry.SourcePath, destination, format.codeText, format.options);
    ++filesDone_;
}

bool ManualBatch::ConvertAndReport(const std::string& source, const std::string& destination,
                                   const std::string& formatCodeText, const std::string& options) {
    std::string error;
    try {
        error =
            ConvertSourceFile(source, destination, formatCodeText, options, env_.ui, env_.regional);
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = Translate("Unknown error");
    }
    bool success = error.empty();
    // A destination that is the source itself is refused by the conversion, so a
    // success never deletes what it wrote.
    if (success && env_.deleteSourceAfterConversion()) {
        WaitWhileInUse(source, env_.ui, std::chrono::milliseconds(env_.inUseTimeoutMs),
                       env_.stopSignal);
        if (unlink(source.c_str()) != 0) {
            if (!error.empty()) error += ";";
            error += FormatTranslated("Cann't delete %s, error reason is %s", source,
                                      std::strerror(errno));
            success = false;
        }
    }
    if (success) {
        env_.log.AddResultLog(FormatTranslated("%s        successfully convert %s to %s",
                                               TimeText(), source, destination));
    } else {
        env_.log.AddErrorLog(
            FormatTranslated("Error, Cann't convert %s! Error Reason is %s", source, error));
    }
    return success;
}

std::string FinalBatchMessage(const std::vector<std::string>& errors) {
    if (errors.empty()) return Translate("OK, Convert Complete!");
    std::string all;
    for (const std::string& line : errors) all += line + "\r\n";
    return FormatTranslated("Cann't Convert, error reason is \"%s\"", all);
}

}  // namespace colvanta
