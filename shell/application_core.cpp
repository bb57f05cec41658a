#include "shell/application_core.h"

#include "common/failure.h"
#include "common/translate.h"
#include "shell/autorun.h"

#include <algorithm>
#include <chrono>

namespace colvanta {
namespace {

constexpr const char* kKeyRightPopup = "Add to Right Popup Menu";
constexpr const char* kKeyLanguage = "Language";
constexpr const char* kKeyAutoRun = "Auto Run At Startup";
constexpr const char* kKeyAutoStartWatch = "Auto Start Watch When Run";
constexpr const char* kKeyMinimized = "Minimized TrayIcon";
constexpr const char* kKeyAutoCheckUpdate = "Auto Check Update Information";
constexpr const char* kKeyDeleteSource = "Delete Source File After Conversion";
constexpr const char* kKeyCreateLogFile = "Create Log File";
constexpr const char* kKeyManualFormat = "Manual Destination File Format";
constexpr const char* kKeyTextDelimited = "Text File Delimited Format";
// Read only: set by hand where the defaults (2 and 5 seconds) do not fit.
constexpr const char* kKeyWatchSettleSeconds = "Watch Settle Seconds";
constexpr const char* kKeyNetworkPollSeconds = "Network Poll Seconds";

}  // namespace

ApplicationCore::ApplicationCore(ProgramPaths paths, RegionalSettings regional, UserInterface& ui,
                                 std::vector<std::string> arguments)
    : paths_(std::move(paths)),
      regional_(std::move(regional)),
      ui_(ui),
      arguments_(std::move(arguments)),
      log_(paths_.logFolder, regional_, ui_) {
    WatchEnvironment env{ui_, log_, regional_, formats_};
    env.options = [this] { return BuildConversionOptions(options_); };
    env.deleteSourceAfterConversion = [this] { return deleteSourceAfterConversion; };
    env.statusChanged = [this](WatchEntry& entry) {
        if (onWatchStatusChanged) onWatchStatusChanged(entry);
    };
    env.stopRequested = [this] { return stopRequested && stopRequested(); };
    env.memoryFile = paths_.logFolder + "watched-files.db";
    watchRuntime_ = std::make_unique<WatchRuntime>(watchList_, handOver_, env);
}

ApplicationCore::~ApplicationCore() {
    watchRuntime_->StopAllWatches();
    handOver_.Close();
}

int ApplicationCore::RealParameterCount() const {
    return static_cast<int>(
        std::count_if(arguments_.begin(), arguments_.end(),
                      [](const std::string& a) { return a != "/min" && a != "-Embedding"; }));
}

bool ApplicationCore::IsEmbedding() const {
    return std::find(arguments_.begin(), arguments_.end(), "-Embedding") != arguments_.end();
}

void ApplicationCore::Startup() {
    UseLanguage(LocaleFolder(), InitialLanguage());
    if (RealParameterCount() > 0) lock_.Acquire(paths_.logFolder + "Colvanta.lock");
    log_.LoadTodayLog();
    watchList_.LoadWatchList(WatchListFileName());
    if (IsEmbedding()) return;
    BuildFormatTable(formats_);
    selectedFormat_ = 0;
    LoadSettings();
    // Stores the selected format's code, as selecting it in the window does.
    try {
        SetManualFormat(selectedFormat_);
    } catch (const Failure&) {
        // an unwritable settings folder was reported when the settings were loaded
    }
}

int ApplicationCore::Shutdown() {
    if (!language.empty() && settings_.IsOpen()) {
        try {
            settings_.WriteText(kKeyLanguage, language);
        } catch (const Failure&) {
        }
    }
    if (!IsEmbedding()) watchList_.SaveWatchList(WatchListFileName());
    watchRuntime_->StopAllWatches();
    watchRuntime_->WatchQueue.clear();  // queued files are not converted at shutdown
    handOver_.Close();
    log_.SaveLogs();
    const int errors = static_cast<int>(log_.ErrorList().size());
    lock_.Release();
    return errors;
}

void ApplicationCore::LoadSettings() {
    try {
        settings_.Open(paths_.settingsFolder + "set.ini");
        if (settings_.SectionExists()) {
            addToRightPopupMenu = settings_.ReadBool(kKeyRightPopup, addToRightPopupMenu);
            SetLanguage(settings_.ReadText(kKeyLanguage, ""));
            watchRuntime_->SetTimings(
                std::chrono::seconds(
                    std::clamp(settings_.ReadInteger(kKeyWatchSettleSeconds, 2), 0L, 3600L)),
                std::chrono::seconds(
                    std::clamp(settings_.ReadInteger(kKeyNetworkPollSeconds, 5), 1L, 3600L)));
            SetAutoRun(settings_.ReadBool(kKeyAutoRun, autoRun));
            SetAutoStartWatch(settings_.ReadBool(kKeyAutoStartWatch, autoStartWatch));
            SetMinimizedTrayIcon(settings_.ReadBool(kKeyMinimized, minimizedTrayIcon));
            SetAutoCheckUpdate(settings_.ReadBool(kKeyAutoCheckUpdate, autoCheckUpdate));
            SetDeleteSourceAfterConversion(
                settings_.ReadBool(kKeyDeleteSource, deleteSourceAfterConversion));
            SetCreateLogFile(settings_.ReadBool(kKeyCreateLogFile, log_.createLogFile));
            if (settings_.HasKey(kKeyManualFormat))
                SelectFormatByCode(settings_.ReadText(kKeyManualFormat, ""));
            const long index =
                settings_.ReadInteger(kKeyTextDelimited, options_.textDelimitedIndex);
            options_.textDelimitedIndex =
                index >= 0 && index < kTextDelimitedItems ? static_cast<int>(index) : -1;
        } else {
            settings_.WriteBool(kKeyRightPopup, addToRightPopupMenu);
            settings_.WriteBool(kKeyAutoRun, autoRun);
            settings_.WriteBool(kKeyAutoStartWatch, autoStartWatch);
            settings_.WriteBool(kKeyMinimized, minimizedTrayIcon);
            settings_.WriteBool(kKeyAutoCheckUpdate, autoCheckUpdate);
            settings_.WriteBool(kKeyDeleteSource, deleteSourceAfterConversion);
            settings_.WriteBool(kKeyCreateLogFile, log_.createLogFile);
            settings_.WriteText(kKeyManualFormat,
                                formats_.empty() ? "" : formats_[selectedFormat_].CodeText);
            settings_.WriteInteger(kKeyTextDelimited, options_.textDelimitedIndex);
        }
        if (autoStartWatch) watchRuntime_->ToolButtonStartWatchClick();
    } catch (const Failure&) {
        // A refused write ends the loading; what was not applied keeps its default.
    }
}

void ApplicationCore::SetLanguage(const std::string& code) {
    if (code.empty()) return;
    language = code;
    UseLanguage(LocaleFolder(), code);
    settings_.WriteText(kKeyLanguage, code);
}

void ApplicationCore::SetDeleteSourceAfterConversion(bool on) {
    deleteSourceAfterConversion = on;
    settings_.WriteBool(kKeyDeleteSource, on);
}

void ApplicationCore::SetCreateLogFile(bool on) {
    log_.createLogFile = on;
    settings_.WriteBool(kKeyCreateLogFile, on);
}

void ApplicationCore::SetAutoRun(bool on) {
    autoRun = on;
    settings_.WriteBool(kKeyAutoRun, on);
    SetAutorunEntry(on, paths_.executable, ConfigHome());
}

void ApplicationCore::SetAutoStartWatch(bool on) {
    autoStartWatch = on;
    settings_.WriteBool(kKeyAutoStartWatch, on);
}

void ApplicationCore::SetMinimizedTrayIcon(bool on) {
    minimizedTrayIcon = on;
    settings_.WriteBool(kKeyMinimized, on);
}

void ApplicationCore::SetAutoCheckUpdate(bool on) {
    autoCheckUpdate = on;
    settings_.WriteBool(kKeyAutoCheckUpdate, on);
}

void ApplicationCore::SetTextDelimited(int index) {
    options_.textDelimitedIndex = index >= 0 && index < kTextDelimitedItems ? index : -1;
    settings_.WriteInteger(kKeyTextDelimited, options_.textDelimitedIndex);
}

void ApplicationCore::SetManualFormat(int index) {
    if (index < 0 || index >= static_cast<int>(formats_.size())) return;
    selectedFormat_ = index;
    settings_.WriteText(kKeyManualFormat, formats_[static_cast<std::size_t>(index)].CodeText);
}

bool ApplicationCore::SelectFormatByCode(const std::string& code) {
    selectedFormat_ = 0;
    if (code.empty() || formats_.size() < 2) return true;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].CodeText == code) {
            selectedFormat_ = static_cast<int>(i);
            return true;
        }
    }
    log_.AddErrorLog(FormatTranslated("Error, File Format %s do not exist!", code));
    return false;
}

FormatChoice ApplicationCore::CurrentFormat() const {
    const TFormatNode& node = formats_.at(static_cast<std::size_t>(selectedFormat_));
    return {node.CodeText, node.Extension, BuildConversionOptions(options_)};
}

void ApplicationCore::RunWatchService(const std::function<bool()>& stop) {
    stopRequested = stop;
    while (!stop()) {
        handOver_.WaitForWork(std::chrono::milliseconds(100));
        handOver_.RunPending();
        while (!stop() && !watchRuntime_->ApplicationIdle()) handOver_.RunPending();
    }
}

ManualBatch ApplicationCore::MakeBatch(std::function<bool()> stopSignal) {
    return MakeBatch(ui_, std::move(stopSignal));
}

ManualBatch ApplicationCore::MakeBatch(UserInterface& ui, std::function<bool()> stopSignal) {
    BatchEnvironment env{ui, log_, regional_, [this] { return CurrentFormat(); }};
    env.deleteSourceAfterConversion = [this] { return deleteSourceAfterConversion; };
    env.stopSignal = std::move(stopSignal);
    return ManualBatch(list_, std::move(env));
}

WatchCommands ApplicationCore::MakeWatchCommands() {
    return WatchCommands(watchList_, *watchRuntime_, WatchListFileName(), ui_);
}

}  // namespace colvanta
