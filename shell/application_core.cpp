/*
 * Holds the program's state and takes it from start-up to shutdown. The constructor builds the
 * watch runtime with callbacks that look up the core's members when called, so later changes reach
 * it without rebuilding. Startup must come next: it takes the locks, loads the log and the watch
 * list, fills the format table and applies set.ini, which can start the watches. After that the
 * setters write choices as they are made, and manual batches and watches read the same members.
 * Shutdown saves the list and the logs, stops the watches and turns the error count into the exit
 * code.
 */
#include "shell/application_core.h"

#include "common/failure.h"
#include "common/translate.h"
#include "shell/autorun.h"
#include "watch/folder_change_worker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace colvanta {
namespace {

// These strings are the key names inside set.ini. Renaming one makes a stored choice unreadable
// under the new name, and the default applies instead.
constexpr const char* kKeyRightPopup = "Add to Right Popup Menu";
constexpr const char* kKeyLanguage = "Language";
constexpr const char* kKeyAutoRun = "Auto Run At Startup";
constexpr const char* kKeyAutoStartWatch = "Auto Start Watch When Run";
constexpr const char* kKeyMinimized = "Minimized TrayIcon";
constexpr const char* kKeyAutoCheckUpdate = "Auto Check Update Information";
constexpr const char* kKeyDeleteSource = "Delete Source File After Conversion";
constexpr const char* kKeyCreateLogFile = "Create Log File";
constexpr const char* kKeyPlainNumbers = "Plain Numbers In Text Files";
constexpr const char* kKeyColumnDetection = "Column Detection";
constexpr const char* kKeyManualFormat = "Manual Destination File Format";
constexpr const char* kKeyTextDelimited = "Text File Delimited Format";
// The items of the text delimiter selector the key stands for.
constexpr int kTextDelimitedItems = 7;
// Read only: set by hand where the defaults (2 and 5 seconds) do not fit.
constexpr const char* kKeyWatchSettleSeconds = "Watch Settle Seconds";
constexpr const char* kKeyNetworkPollSeconds = "Network Poll Seconds";

}  // namespace

// The log is built from the member paths_, not from the parameter, which has been moved from by
// then. This works because paths_ and regional_ are declared before log_.
ApplicationCore::ApplicationCore(ProgramPaths paths, RegionalSettings regional, UserInterface& ui,
                                 std::vector<std::string> arguments)
    : paths_(std::move(paths)),
      regional_(std::move(regional)),
      ui_(ui),
      arguments_(std::move(arguments)),
      log_(paths_.logFolder, regional_, ui_) {
    for (const std::string& folder : {paths_.settingsFolder, paths_.logFolder}) {
        // An empty folder name is skipped because access() fails on an empty path, which would be
        // reported as a folder refusing writes.
        if (!folder.empty() && access(folder.c_str(), W_OK) != 0) {
            unsavableFolder_ = {folder, std::strerror(errno)};
            break;
        }
    }
    // Said once at start-up, for the logs too: their saves need not say it again.
    if (!unsavableFolder_.first.empty()) log_.FailureAlreadyReported();
    WatchEnvironment env{ui_, log_, regional_, formats_};
    env.deleteSourceAfterConversion = [this] { return deleteSourceAfterConversion_; };
    env.plainNumbers = [this] { return plainNumbers_; };
    env.detection = [this] { return detection(); };
    env.conversionFailed = [this](const std::string& file, const std::string& reason) {
        // The public callbacks are tested at each call, not here: the owner can assign them after
        // construction, or leave them empty. The same goes for onWatchStatusChanged and
        // stopRequested below.
        if (onWatchFileFailed) onWatchFileFailed(file, reason);
    };
    env.statusChanged = [this](WatchEntry& entry) {
        if (onWatchStatusChanged) onWatchStatusChanged(entry);
    };
    env.stopRequested = [this] { return stopRequested && stopRequested(); };
    // In a folder that refuses writes the memory lasts for this run only.
    const bool logsUnsavable = unsavableFolder_.first == paths_.logFolder;
    env.memoryFile = logsUnsavable ? "" : paths_.logFolder + "watched-files.db";
    env.layoutsFolder = LayoutsFolder();
    // The list and the hand-over are declared before watchRuntime_, so they are destroyed after
    // it.
    watchRuntime_ = std::make_unique<WatchRuntime>(watchList_, handOver_, env);
}

// After a normal Shutdown this stops the watches and closes the hand-over a second time, so both
// calls have to stand repetition.
ApplicationCore::~ApplicationCore() {
    watchRuntime_->StopAllWatches();
    // Closed before the join: a worker still waiting for the main thread would otherwise never
    // end, and the join would wait for it forever.
    handOver_.Close();
    // The watchers' workers use the hand-over until they end: it must outlive them.
    JoinEndedChangeThreads(true);
}

int ApplicationCore::RealParameterCount() const {
    // "--headless --quiet" is the service with a quieter journal, not a conversion.
    const bool headless =
        std::find(arguments_.begin(), arguments_.end(), kHeadlessOption) != arguments_.end();
    // Examples: "/min" gives 0, "/min report.txt" gives 1, "--headless -q" gives 0, but "-q" alone
    // gives 1 and so counts as a command-line run.
    return static_cast<int>(
        std::count_if(arguments_.begin(), arguments_.end(), [headless](const std::string& a) {
            const bool quiet = a == "-q" || a == "--quiet";
            return a != "/min" && a != "-Embedding" && a != kHeadlessOption && !(headless && quiet);
        }));
}

bool ApplicationCore::IsQuiet() const {
    return std::any_of(arguments_.begin(), arguments_.end(),
                       [](const std::string& a) { return a == "-q" || a == "--quiet"; });
}

bool ApplicationCore::IsEmbedding() const {
    return std::find(arguments_.begin(), arguments_.end(), "-Embedding") != arguments_.end();
}

// This and IsWatchService exclude each other, and both are false without arguments or with
// "-Embedding". Startup picks its lock by them.
bool ApplicationCore::IsCommandLineRun() const {
    return RealParameterCount() > 0 && !IsEmbedding();
}

bool ApplicationCore::IsWatchService() const {
    return !arguments_.empty() && RealParameterCount() == 0 && !IsEmbedding();
}

ApplicationCore::StartupResult ApplicationCore::Startup() {
    // Set before anything can be reported, so that early messages are translated. LoadSettings
    // switches again when set.ini names a language.
    UseLanguage(LocaleFolder(), InitialLanguage());
    // stopRequested has to be assigned before Startup, or nothing can end this wait. Only the
    // Stopped result ends the start-up; other results go on.
    if (IsCommandLineRun() && commandLineLock_.Acquire(paths_.logFolder + "Colvanta.lock", [this] {
            return stopRequested && stopRequested();
        }) == ProcessLock::Result::Stopped)
        return StartupResult::StoppedWhileWaiting;
    // Two services on one watch list would convert every file twice.
    if (IsWatchService() && serviceLock_.TryAcquire(paths_.settingsFolder + "service.lock") ==
                                ProcessLock::Result::HeldByAnother) {
        ui_.ShowMessage(FormatTranslated("Another Colvanta watch service is already running "
                                         "on the settings in %s; this one ends.",
                                         paths_.settingsFolder),
                        MessageKind::Error);
        return StartupResult::AnotherServiceRuns;
    }
    // Loaded once the lock is settled: a run that waited then finds the log as the run before it
    // saved it.
    log_.LoadTodayLog();
    const WatchList::LoadProblem listProblem = watchList_.LoadWatchList(WatchListFileName());
    if (!listProblem.message.empty()) {
        // The log gets every load problem, the user only those marked as news.
        log_.AddNoticeLog(listProblem.message);
        if (listProblem.news) ui_.ShowMessage(listProblem.message, MessageKind::Error);
    }
    // An embedding run ends its start-up here: formats_ stays empty, set.ini is not read and no
    // watch is started from it.
    if (IsEmbedding()) return StartupResult::Started;
    // Filled before LoadSettings, which looks up the stored format code in it and may start
    // watches.
    formats_ = BuildFormatTable();
    selectedFormat_ = 0;
    LoadSettings();
    // Stores the selected format's code, as selecting it in the window does, when the
    // file holds another (a code the format table lacks).
    if (!formats_.empty() &&
        settings_.ReadText(kKeyManualFormat, "") != formats_[selectedFormat_].CodeText) {
        try {
            SetManualFormat(selectedFormat_);
        } catch (const Failure& failure) {
            // Only the first failure is kept, because ReportUnsavableFolders shows a single
            // message.
            if (unsavedSettings_.empty()) unsavedSettings_ = failure.what();
        }
    }
    ReportUnsavableFolders();
    return StartupResult::Started;
}

int ApplicationCore::Shutdown() {
    // Nothing is written back to set.ini: every choice was written when it was made.
    std::string why;
    // A failed save is logged before the errors are counted below, so it shows in the exit code.
    // The list is saved before the watches are stopped, thus with its entries as they stand while
    // running.
    if (!IsEmbedding() && !watchList_.SaveWatchList(WatchListFileName(), &why))
        log_.AddErrorLog(UnsavedWatchListText(WatchListFileName(), why));
    watchRuntime_->StopAllWatches();
    watchRuntime_->WatchQueue.clear();  // queued files are not converted at shutdown
    handOver_.Close();
    // Saved before commandLineLock_ is released: the next waiting run loads today's log as soon as
    // it gets the lock.
    log_.SaveLogs();
    const int errors = static_cast<int>(log_.ErrorList().size());
    commandLineLock_.Release();
    serviceLock_.Release();
    return errors;
}

// The current member values serve as fallbacks, so on a first start the defaults from the class
// declaration hold and are what gets written below.
void ApplicationCore::LoadSettings() {
    settings_.Open(paths_.settingsFolder + "set.ini");
    // Values are applied without being written back: another copy of the program may
    // change a choice meanwhile, and writing what this one read would revert it.
    addToRightPopupMenu_ = settings_.ReadBool(kKeyRightPopup, addToRightPopupMenu_);
    UseInterfaceLanguage(settings_.ReadText(kKeyLanguage, ""));
    // Settling may be 0 seconds, but polling takes at least 1. A stored -5 becomes 0 for settling
    // and 1 for polling; 90000 becomes 3600 for both. Set before the watches start at the end of
    // this method.
    watchRuntime_->SetTimings(std::chrono::seconds(std::clamp(
                                  settings_.ReadInteger(kKeyWatchSettleSeconds, 2), 0L, 3600L)),
                              std::chrono::seconds(std::clamp(
                                  settings_.ReadInteger(kKeyNetworkPollSeconds, 5), 1L, 3600L)));
    // The entry is refreshed from settings that exist; a first start leaves an entry made
    // by hand (or by another install) alone.
    if (settings_.HasKey(kKeyAutoRun)) {
        autoRun_ = settings_.ReadBool(kKeyAutoRun, autoRun_);
        try {
            SetAutorunEntry(autoRun_, paths_.executable, ConfigHome());
        } catch (const Failure&) {
            // the entry is refreshed at the next start, or when the choice is made again
        }
    }
    autoStartWatch_ = settings_.ReadBool(kKeyAutoStartWatch, autoStartWatch_);
    minimizedTrayIcon_ = settings_.ReadBool(kKeyMinimized, minimizedTrayIcon_);
    autoCheckUpdate_ = settings_.ReadBool(kKeyAutoCheckUpdate, autoCheckUpdate_);
    deleteSourceAfterConversion_ =
        settings_.ReadBool(kKeyDeleteSource, deleteSourceAfterConversion_);
    log_.createLogFile = settings_.ReadBool(kKeyCreateLogFile, log_.createLogFile);
    // Written when chosen only, so that a first start writes the keys it always wrote.
    plainNumbers_ = settings_.ReadBool(kKeyPlainNumbers, plainNumbers_);
    // Only the exact text "classic" selects it; a misspelt value means automatic detection.
    classicDetection_ = settings_.ReadText(kKeyColumnDetection, "auto") == "classic";
    if (settings_.HasKey(kKeyManualFormat))
        SelectFormatByCode(settings_.ReadText(kKeyManualFormat, ""));
    const long index = settings_.ReadInteger(kKeyTextDelimited, textDelimited_);
    // Valid positions are 0 to 6: a stored 7 or -3 becomes -1, no choice.
    textDelimited_ = index >= 0 && index < kTextDelimitedItems ? static_cast<int>(index) : -1;
    // Missing keys (a first start, a key deleted by hand) are written with their values.
    try {
        // The first write that fails skips the remaining ones. They are tried again at the next
        // start, as their keys are still missing.
        settings_.WriteBoolIfMissing(kKeyRightPopup, addToRightPopupMenu_);
        settings_.WriteBoolIfMissing(kKeyAutoRun, autoRun_);
        settings_.WriteBoolIfMissing(kKeyAutoStartWatch, autoStartWatch_);
        settings_.WriteBoolIfMissing(kKeyMinimized, minimizedTrayIcon_);
        settings_.WriteBoolIfMissing(kKeyAutoCheckUpdate, autoCheckUpdate_);
        settings_.WriteBoolIfMissing(kKeyDeleteSource, deleteSourceAfterConversion_);
        settings_.WriteBoolIfMissing(kKeyCreateLogFile, log_.createLogFile);
        settings_.WriteTextIfMissing(kKeyManualFormat,
                                     formats_.empty() ? "" : formats_[selectedFormat_].CodeText);
        settings_.WriteTextIfMissing(kKeyTextDelimited, std::to_string(textDelimited_));
    } catch (const Failure& failure) {
        if (unsavedSettings_.empty()) unsavedSettings_ = failure.what();
    }
    // A folder that refuses writes stops nothing: the watches start all the same. A
    // command-line run converts what it was given and ends: it starts no watch.
    if (autoStartWatch_ && !IsCommandLineRun()) watchRuntime_->StartCheckedWatches();
}

void ApplicationCore::ReportUnsavableFolders() {
    // The refusing folder takes precedence over a single failed write, which is usually its
    // consequence.
    if (!unsavableFolder_.first.empty()) {
        ui_.ShowMessage(FormatTranslated("Settings and logs cannot be saved in %s (%s); "
                                         "conversions and watches go on without them.",
                                         unsavableFolder_.first, unsavableFolder_.second),
                        MessageKind::Error);
    } else if (!unsavedSettings_.empty()) {
        ui_.ShowMessage(unsavedSettings_, MessageKind::Error);
    }
}

void ApplicationCore::UseInterfaceLanguage(const std::string& code) {
    if (code.empty()) return;
    language_ = code;
    UseLanguage(LocaleFolder(), code);
}

void ApplicationCore::SetLanguage(const std::string& code) {
    if (code.empty()) return;
    // Goes through the private switch, which LoadSettings also uses so that reading a language
    // does not write it back.
    UseInterfaceLanguage(code);
    settings_.WriteText(kKeyLanguage, code);
}

// As in the other setters, the member changes first: when the write throws, the new choice holds
// for this run while the file keeps the old one.
void ApplicationCore::SetDeleteSourceAfterConversion(bool on) {
    deleteSourceAfterConversion_ = on;
    settings_.WriteBool(kKeyDeleteSource, on);
}

void ApplicationCore::SetPlainNumbers(bool on) {
    plainNumbers_ = on;
    settings_.WriteBool(kKeyPlainNumbers, on);
}

void ApplicationCore::SetClassicDetection(bool on) {
    classicDetection_ = on;
    // The name written for classic detection must stay "classic", the text LoadSettings compares
    // with.
    settings_.WriteText(kKeyColumnDetection, std::string(ColumnDetectionName(detection())));
}

void ApplicationCore::SetCreateLogFile(bool on) {
    log_.createLogFile = on;
    settings_.WriteBool(kKeyCreateLogFile, on);
}

void ApplicationCore::SetAutoRun(bool on) {
    autoRun_ = on;
    // Stored before the autostart entry is touched. If the entry then fails, the next start tries
    // it again from the stored choice; if this write fails, the entry is left as it was.
    settings_.WriteBool(kKeyAutoRun, on);
    SetAutorunEntry(on, paths_.executable, ConfigHome());
}

void ApplicationCore::SetAutoStartWatch(bool on) {
    autoStartWatch_ = on;
    settings_.WriteBool(kKeyAutoStartWatch, on);
}

void ApplicationCore::SetMinimizedTrayIcon(bool on) {
    minimizedTrayIcon_ = on;
    settings_.WriteBool(kKeyMinimized, on);
}

// Call it after Startup, since LoadSettings would overwrite both choices. A false plainNumbers or
// an absent detection means "not given" and leaves the setting alone: this cannot turn plain
// numbers off.
void ApplicationCore::ChooseForThisRun(bool plainNumbers,
                                       std::optional<ColumnDetection> detection) {
    if (plainNumbers) plainNumbers_ = true;
    if (detection) classicDetection_ = *detection == ColumnDetection::Classic;
}

void ApplicationCore::SetAutoCheckUpdate(bool on) {
    autoCheckUpdate_ = on;
    settings_.WriteBool(kKeyAutoCheckUpdate, on);
}

void ApplicationCore::SetTextDelimited(int index) {
    textDelimited_ = index >= 0 && index < kTextDelimitedItems ? index : -1;
    settings_.WriteInteger(kKeyTextDelimited, textDelimited_);
}

void ApplicationCore::SetManualFormat(int index) {
    // An index outside the table is ignored and keeps the selection, unlike SetTextDelimited,
    // which turns one into -1.
    if (index < 0 || index >= static_cast<int>(formats_.size())) return;
    selectedFormat_ = index;
    settings_.WriteText(kKeyManualFormat, formats_[static_cast<std::size_t>(index)].CodeText);
}

bool ApplicationCore::SelectFormatByCode(const std::string& code) {
    // Reset before the search, so an unknown code leaves the first format selected, not the
    // previous one.
    selectedFormat_ = 0;
    // With fewer than two formats there is nothing to choose, and the code is accepted unchecked.
    if (code.empty() || formats_.size() < 2) return true;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].CodeText == code) {
            selectedFormat_ = static_cast<int>(i);
            return true;
        }
    }
    // This counts as an error in the exit code, even when the unknown code came from set.ini.
    log_.AddErrorLog(FormatTranslated("Error, File Format %s do not exist!", code));
    return false;
}

FormatChoice ApplicationCore::CurrentFormat() const {
    // at() throws std::out_of_range when the table is empty, as it is before Startup and in an
    // embedding run.
    const TFormatNode& node = formats_.at(static_cast<std::size_t>(selectedFormat_));
    return {node.CodeText, node.Extension};
}

void ApplicationCore::RunWatchService(const std::function<bool()>& stop,
                                      const std::function<void()>& eachTurn) {
    // The copy stays in place after the loop ends, so whatever `stop` refers to must live as long
    // as the core may still ask it.
    stopRequested = stop;
    while (!stop()) {
        if (eachTurn) eachTurn();
        // The wait is bounded so that `stop` is looked at again even when no work arrives.
        handOver_.WaitForWork(std::chrono::milliseconds(100));
        // Hand-overs run before the queue is looked at, and again each time HandleQueuedChange
        // returns false. The inner loop ends when it returns true or a stop is asked; eachTurn is
        // not called inside it.
        handOver_.RunPending();
        while (!stop() && !watchRuntime_->HandleQueuedChange()) handOver_.RunPending();
    }
}

int ApplicationCore::RunningWatches() const {
    int running = 0;
    for (std::size_t i = 0; i < watchList_.size(); ++i)
        running += watchList_[i].Status != WatchList::IdleText();
    // Any status text other than the idle one counts as running.
    return running;
}

ManualBatch ApplicationCore::MakeBatch(std::stop_token stop) {
    BatchEnvironment env = BatchEnvironmentFor(ui_, log_);
    // A default token never reports a stop, so such a batch is not interrupted through it.
    env.stop = std::move(stop);
    return ManualBatch(list_, std::move(env));
}

BatchEnvironment ApplicationCore::BatchEnvironmentFor(UserInterface& ui, ConversionLog& log) {
    // The callbacks capture the core itself, so neither this environment nor a batch made from it
    // may be used after the core is gone.
    BatchEnvironment env{ui, log, regional_, [this] { return CurrentFormat(); }};
    env.deleteSourceAfterConversion = [this] { return deleteSourceAfterConversion_; };
    env.plainNumbers = [this] { return plainNumbers_; };
    env.detection = [this] { return detection(); };
    env.layoutsFolder = LayoutsFolder();
    return env;
}

WatchCommands ApplicationCore::MakeWatchCommands() {
    return WatchCommands(watchList_, *watchRuntime_, WatchListFileName(), ui_, log_);
}

}  // namespace colvanta
