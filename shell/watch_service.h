#pragma once

#include "engine/format_table.h"
#include "shell/application_core.h"
#include "watch/watch_list.h"

#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// What a watch does, in one line of the journal:
// "watching /data/in (*.prn → .csv in /data/out)".
std::string WatchStartLine(const WatchEntry& entry, const FormatTable& formats);
// Why a watch cannot work now (its folder cannot be opened, its format is unknown, its
// layout cannot be used), one phrase each; none when it can.
std::vector<std::string> WatchProblems(const WatchEntry& entry, const FormatTable& formats,
                                       const std::string& layoutsFolder);

// The headless watcher's own lines and its reload: at start it says what each watch does
// and, at once, every watch that cannot work (the others go on); SIGHUP reads
// watcher.ini, set.ini and the layouts again and restarts the watches that changed.
class WatchService {
  public:
    // `say` takes the service's own lines (the journal, and the day log).
    WatchService(ApplicationCore& core, std::function<void(const std::string&)> say)
        : core_(core), say_(std::move(say)) {}

    // Says what each running watch does, and what cannot work.
    void AnnounceWatches();
    // Reads the settings again and restarts the watches that changed: "reloaded: 2 watches".
    void Reload();

  private:
    // The start line of a running watch, or why a ticked one cannot work.
    void Announce(const WatchEntry& entry);
    void AnnounceLayoutProblems();

    ApplicationCore& core_;
    std::function<void(const std::string&)> say_;
};

}  // namespace colvanta
