#include "batch/file_conversion.h"

#include "batch/report_layouts.h"
#include "batch/source_readiness.h"
#include "common/file_in_use.h"
#include "common/translate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace colvanta {
namespace {

// What tells one version of a source from another, as the conversion read it.
struct SourceVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    bool operator==(const SourceVersion& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<SourceVersion> VersionOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return SourceVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

}  // namespace

ConversionOutcome ConvertAndReport(const BatchEnvironment& env, const FileConversion& file,
                                   const ConversionInRun& run) {
    const std::string& source = file.source;
    const std::string& destination = file.destination;
    const std::string& shownSource = file.shownSource.empty() ? source : file.shownSource;
    const std::string& shownDestination =
        file.shownDestination.empty() ? destination : file.shownDestination;
    CellFindings findings;
    findings.plainNumbers = env.plainNumbers();
    findings.detection = env.detection();
    findings.syncLater = run.syncLater;
    findings.encoding = file.encoding;
    // Taken before the conversion opens the source: a file put in its place meanwhile
    // differs from it.
    const std::optional<SourceVersion> converted = VersionOf(source);
    const BatchEnvironment::Conversion conversion = [&] {
        return ConvertFollowingLayout(ReportLayouts(env.layoutsFolder), file.layout,
                                      file.chosenByName ? source : std::string(), source,
                                      destination, file.formatCodeText, env.regional, findings);
    };
    std::string error = env.runConversion ? env.runConversion(conversion) : conversion();
    for (const std::string& skipped : findings.skippedLayouts) env.log.AddWarningLog(skipped);
    if (!findings.warnings.empty()) {
        // Written as it should be; the cells the warning names are text, as written.
        env.log.AddWarningLog(FormatTranslated("Warning, %s was converted to %s, but %s",
                                               shownSource, shownDestination, findings.warnings));
    }
    if (!findings.problems.empty()) {
        // Written, every cell kept; but what the layout promised does not hold.
        env.log.AddErrorLog(FormatTranslated("Error, %s was converted to %s, but %s", shownSource,
                                             shownDestination, findings.problems));
    }
    if (error.empty() && run.deliver) error = run.deliver();
    if (!findings.problems.empty() && error.empty())
        return {ConversionResult::Converted, true, findings.problems};
    bool success = error.empty();
    // A destination that is the source itself is refused by the conversion, so a
    // success never deletes what it wrote.
    if (success && env.deleteSourceAfterConversion()) {
        // A run of the list waits for a writer that opened the source meanwhile; a watch
        // never waits (its other files go on), and converts what the writer leaves.
        if (run.waitForWriterBeforeDeleting) {
            WaitWhileInUse(source, std::chrono::milliseconds(env.inUseTimeoutMs), env.stop);
        }
        if (run.waitForWriterBeforeDeleting && env.stop.stop_requested()) {
            // Stopped while it waited: kept, and the run says it was stopped.
        } else if (!converted || VersionOf(source) != converted || IsFileInUse(source)) {
            // Replaced or written to since it was read: what is there now was not
            // converted, and stays for its own conversion.
            env.log.AddWarningLog(FormatTranslated(
                "Warning, %s was converted to %s but not deleted: it changed while it was "
                "converted",
                shownSource, shownDestination));
        } else if (unlink(source.c_str()) != 0) {
            error = FormatTranslated("Cann't delete %s, error reason is %s", source,
                                     std::strerror(errno));
            success = false;
        }
    }
    if (success) {
        env.log.AddResultLog(FormatTranslated("%s        successfully convert %s to %s",
                                              FormatDateTime("hh:nn:ss", env.clock(), env.regional),
                                              shownSource, shownDestination));
        return {ConversionResult::Converted, true, {}};
    }
    env.log.AddErrorLog(
        FormatTranslated("Error, Cann't convert %s! Error Reason is %s", shownSource, error));
    return {findings.refusedForTheReport ? ConversionResult::RefusedForTheReport
                                         : ConversionResult::Failed,
            false, error};
}

}  // namespace colvanta
