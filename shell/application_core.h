#pragma once

#include "batch/manual_batch.h"
#include "batch/manual_list.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/format_table.h"
#include "shell/logger.h"
#include "shell/process_lock.h"
#include "shell/program_paths.h"
#include "shell/settings_store.h"
#include "watch/main_thread_hand_over.h"
#include "watch/watch_commands.h"
#include "watch/watch_list.h"
#include "watch/watch_runtime.h"

#include <atomic>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace colvanta {

// "--headless": the watches of watcher.ini without a window, whether a display exists or not.
inline constexpr const char* kHeadlessOption = "--headless";

// The application's state and its start-up and shutdown: what the window shows and
// drives, and what the command line drives with no window.
class ApplicationCore {
  public:
    ApplicationCore(ProgramPaths paths, RegionalSettings regional, UserInterface& ui,
                    std::vector<std::string> arguments);
    // Releases workers that wait for the main thread, also when Shutdown did not run.
    ~ApplicationCore();

    enum class StartupResult {
        Started,
        StoppedWhileWaiting,  // a stop signal ended the wait for the command-line lock
        AnotherServiceRuns,   // a watch service runs on these settings already (said)
    };
    // The start-up sequence: parameters, command-line lock, logs, formats, settings. The
    // process ends at once unless it gives Started.
    StartupResult Startup();
    // The shutdown sequence; returns the exit code, the number of errors recorded.
    int Shutdown();

    // Parameters other than "/min", "--headless" (with "--quiet") and "-Embedding";
    // above 0 means a command-line run.
    int RealParameterCount() const;
    // "-q" or "--quiet" was given.
    bool IsQuiet() const;
    bool IsEmbedding() const;
    // Parameters to convert by, and no "-Embedding" (which idles whatever else is given).
    bool IsCommandLineRun() const;
    // "/min" or "--headless" and nothing else ("--quiet" aside): the watches in the
    // tray, or headless.
    bool IsWatchService() const;
    bool HasNoParameters() const { return arguments_.empty(); }
    const std::vector<std::string>& arguments() const { return arguments_; }

    // Settings: each setter changes the choice, then writes its key at once (throws
    // Failure("Unable to write to %s") when the file refuses). Loading writes only the
    // keys the file lacks, and goes on when it cannot.
    void LoadSettings();
    void SetDeleteSourceAfterConversion(bool on);
    void SetCreateLogFile(bool on);
    void SetPlainNumbers(bool on);
    void SetClassicDetection(bool on);
    void SetAutoRun(bool on);
    void SetAutoStartWatch(bool on);
    void SetMinimizedTrayIcon(bool on);
    void SetAutoCheckUpdate(bool on);
    void SetTextDelimited(int index);
    void SetManualFormat(int index);
    // Selects the format whose code is `code`; logs and returns false when there is none.
    bool SelectFormatByCode(const std::string& code);

    // Switches the interface to `code` and stores it under "Language"; an empty code
    // changes nothing. Throws Failure("Unable to write to %s") when the file refuses,
    // after the switch.
    void SetLanguage(const std::string& code);
    // Where the translation catalogues are: <resources>/locale.
    std::string LocaleFolder() const { return paths_.resourceFolder + "locale"; }

    FormatChoice CurrentFormat() const;
    std::string WatchListFileName() const { return paths_.settingsFolder + "watcher.ini"; }
    // The report layouts, "layouts" beside the settings.
    std::string LayoutsFolder() const { return paths_.settingsFolder + "layouts"; }
    // Runs the watches without a window until `stop` says so: hand-overs from the
    // monitors and the queue of changes, one file at a time; `eachTurn` at least every
    // tenth of a second while nothing converts.
    void RunWatchService(const std::function<bool()>& stop,
                         const std::function<void()>& eachTurn = {});
    // How many watches are not idle.
    int RunningWatches() const;
    // A run of the list, telling the core's interface and log, reading the settings as
    // they are at each file.
    ManualBatch MakeBatch(std::stop_token stop = {});
    // What such a run reads and tells, telling `ui` and `log` instead (the window's, which
    // carry the calls of a run on another thread to its own).
    BatchEnvironment BatchEnvironmentFor(UserInterface& ui, ConversionLog& log);
    // The commands that change the watch list, saving it to WatchListFileName().
    WatchCommands MakeWatchCommands();
    // Called whenever a watch entry's Status changes (the window's feedback).
    std::function<void(WatchEntry&)> onWatchStatusChanged;
    // Called for each watched file that could not be converted, with the reason.
    std::function<void(const std::string& file, const std::string& reason)> onWatchFileFailed;
    // Whether the process was asked to end; long waits (a file held by its writer) give
    // up when it turns true.
    std::function<bool()> stopRequested;

    const ProgramPaths& paths() const { return paths_; }
    const RegionalSettings& regional() const { return regional_; }
    UserInterface& ui() { return ui_; }
    Logger& log() { return log_; }
    ManualList& list() { return list_; }
    const FormatTable& formats() const { return formats_; }
    int selectedFormat() const { return selectedFormat_; }
    // The stored choice of a text delimiter, -1 for none: kept in set.ini as it always
    // was, though no conversion reads it.
    int textDelimited() const { return textDelimited_; }
    SettingsStore& settings() { return settings_; }
    WatchList& watchList() { return watchList_; }
    WatchRuntime& watchRuntime() { return *watchRuntime_; }
    QueuedHandOver& handOver() { return handOver_; }

    // The settings as they stand: each changes only through its setter, which saves it.
    bool deleteSourceAfterConversion() const { return deleteSourceAfterConversion_; }
    // .csv and .txt write numbers as "-1234.56" and dates as yyyy-mm-dd.
    bool plainNumbers() const { return plainNumbers_; }
    // Columns are found the classic way (two spaces part them) instead of automatically.
    bool classicDetection() const { return classicDetection_; }
    ColumnDetection detection() const {
        return classicDetection_ ? ColumnDetection::Classic : ColumnDetection::Auto;
    }
    bool autoRun() const { return autoRun_; }
    bool autoStartWatch() const { return autoStartWatch_; }
    bool minimizedTrayIcon() const { return minimizedTrayIcon_; }
    bool autoCheckUpdate() const { return autoCheckUpdate_; }
    bool addToRightPopupMenu() const { return addToRightPopupMenu_; }
    const std::string& language() const { return language_; }
    // A command-line run's own choices, over the settings for this run only: not saved.
    void ChooseForThisRun(bool plainNumbers, std::optional<ColumnDetection> detection);

  private:
    // Switches the interface language without storing it.
    void UseInterfaceLanguage(const std::string& code);
    // Says once that settings and logs cannot be saved (a read-only folder).
    void ReportUnsavableFolders();

    ProgramPaths paths_;
    RegionalSettings regional_;
    UserInterface& ui_;
    std::vector<std::string> arguments_;
    Logger log_;
    FormatTable formats_;
    int selectedFormat_ = 0;
    int textDelimited_ = -1;
    bool deleteSourceAfterConversion_ = false;
    bool plainNumbers_ = false;
    bool classicDetection_ = false;
    bool autoRun_ = false;
    bool autoStartWatch_ = true;
    bool minimizedTrayIcon_ = false;
    bool autoCheckUpdate_ = false;
    bool addToRightPopupMenu_ = true;
    std::string language_;
    ManualList list_;
    SettingsStore settings_;
    ProcessLock commandLineLock_;  // "Colvanta.lock": command-line runs one after another
    ProcessLock serviceLock_;      // "service.lock": one watch service per settings folder
    WatchList watchList_;
    QueuedHandOver handOver_;
    std::unique_ptr<WatchRuntime> watchRuntime_;
    std::string unsavedSettings_;  // why a setting could not be written at start-up
    std::pair<std::string, std::string> unsavableFolder_;  // a folder refusing writes, and why
};

}  // namespace colvanta
