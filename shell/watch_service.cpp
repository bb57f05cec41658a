/*
 * Puts into words what the headless service's watches do and what keeps them from working. Start
 * lines and notices go out through `say_`, while problems go to the error log of the
 * `ApplicationCore`, which also holds the list, the settings and the formats used here.
 * `AnnounceWatches` goes through the whole list; `Reload` replaces the watches, loads the settings
 * again and announces only the watches that the replacement added. Both end up in `Announce`,
 * which picks between the start line and the problems of one entry.
 */
#include "shell/watch_service.h"

#include "batch/destination_rule.h"
#include "batch/report_layouts.h"
#include "common/failure.h"
#include "common/translate.h"
#include "watch/watch_list_file.h"
#include "watch/watch_runtime.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace colvanta {

std::string WatchStartLine(const WatchEntry& entry, const FormatTable& formats) {
    const std::string folder = entry.SubFolderText == WatchList::YesText()
                                   ? FormatTranslated("%s and its sub-folders", entry.SourcePath)
                                   : entry.SourcePath;
    // A format the table does not know gives null; the line then shows the entry's own format text
    // instead of an extension.
    const TFormatNode* format = FormatByDisplayLine(formats, entry.FormatName);
    const std::string where = entry.DestinationRule == SameFilePathMarker()
                                  ? Translate("beside each report")
                                  : FormatTranslated("in %s", DisplayRule(entry.DestinationRule));
    // The arrow stays out of the catalogues, which hold ASCII only.
    return FormatTranslated("watching %s (%s %s %s)", folder,
                            WatchList::FileFilterOf(entry.FilterColumn),
                            "\u2192 " + (format ? format->Extension : entry.FormatName), where);
}

std::vector<std::string> WatchProblems(const WatchEntry& entry, const FormatTable& formats,
                                       const std::string& layoutsFolder) {
    std::vector<std::string> problems;
    // Opening the folder is the test itself, so missing folders and refused permissions both show
    // up here, and errno still tells which.
    if (DIR* dir = opendir(entry.SourcePath.c_str())) {
        closedir(dir);
    } else {
        problems.push_back(
            FormatTranslated("its folder cannot be opened (%s); it is watched from when it can be",
                             std::string(std::strerror(errno))));
    }
    if (!FormatByDisplayLine(formats, entry.FormatName))
        problems.push_back(FormatTranslated("its format \"%s\" is unknown", entry.FormatName));
    if (!entry.LayoutName.empty()) {
        try {
            // Called only for the `Failure` it may throw; the chosen layout is not used.
            ReportLayouts(layoutsFolder).ChooseFor("", entry.LayoutName);
        } catch (const Failure& failure) {
            problems.push_back(failure.what());
        }
    }
    return problems;
}

void WatchService::Announce(const WatchEntry& entry) {
    if (!entry.Checked) return;
    const std::vector<std::string> problems =
        WatchProblems(entry, core_.formats(), core_.LayoutsFolder());
    for (const std::string& problem : problems) {
        core_.log().AddErrorLog(
            FormatTranslated("Error, the watch of %s cannot work: %s", entry.SourcePath, problem));
    }
    // A ticked entry without problems can still be idle, for example with auto start off; nothing
    // is said of it here, so that no line claims a watch that does not run.
    if (problems.empty() && entry.Status != WatchList::IdleText())
        say_(WatchStartLine(entry, core_.formats()));
}

void WatchService::AnnounceLayoutProblems() {
    for (const std::string& problem : ReportLayouts(core_.LayoutsFolder()).Problems())
        core_.log().AddErrorLog(FormatTranslated("Error, %s", problem));
}

void WatchService::AnnounceWatches() {
    WatchList& list = core_.watchList();
    // Goes first over every entry, so the problems of ticked watches are logged even when none
    // runs and the line below gives only the general reason.
    for (std::size_t i = 0; i < list.size(); ++i) Announce(list[i]);
    AnnounceLayoutProblems();
    if (core_.RunningWatches() > 0) return;
    say_(
        core_.autoStartWatch()
            ? FormatTranslated("no watch runs: %s holds no ticked watch", core_.WatchListFileName())
            : FormatTranslated("no watch runs: \"Auto Start Watch When Run\" is off in %s",
                               core_.paths().settingsFolder + "set.ini"));
}

void WatchService::Reload() {
    const std::string path = core_.WatchListFileName();
    const WatchFileContent content = ReadWatchFile(path);
    if (!content.readable) {
        core_.log().AddErrorLog(FormatTranslated(
            "Error, the watch list %s cannot be read (%s); the watches go on as they were", path,
            content.problem));
        // Leaves before anything is touched: the running watches, the settings and the layouts'
        // problems all wait for a reload that can read the list.
        return;
    }
    // Damage does not end the reload: the records that could be read replace the list, even if
    // they are fewer than before.
    if (!content.problem.empty()) {
        core_.log().AddErrorLog(FormatTranslated(
            "Error, the watch list %s is damaged (%s): the %s watches it holds were read", path,
            content.problem, std::to_string(content.records.size())));
    }
    WatchList& list = core_.watchList();
    // Ids and folders are copied before the replacement, because an entry that is dropped can no
    // longer be asked for its folder afterwards.
    std::vector<std::pair<std::uint64_t, std::string>> running;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Status != WatchList::IdleText())
            running.emplace_back(list[i].Id, list[i].SourcePath);
    }
    const std::vector<std::uint64_t> added = core_.watchRuntime().ReplaceWatches(content.records);
    for (const auto& [id, folder] : running) {
        if (!list.FindById(id)) say_(FormatTranslated("no longer watching %s", folder));
    }
    // set.ini again; the ticked watches that do not run start, as at a start.
    core_.LoadSettings();
    // Comes after `LoadSettings`, since `Announce` gives a start line only to a watch that is no
    // longer idle. An id that is not in the list any more is passed over.
    for (const std::uint64_t id : added) {
        if (const WatchEntry* entry = list.FindById(id)) Announce(*entry);
    }
    AnnounceLayoutProblems();
    // Counts the watches that run, not the entries: three entries of which one is idle give
    // "reloaded: 2 watches".
    say_(FormatTranslated("reloaded: %d watches", core_.RunningWatches()));
}

}  // namespace colvanta
