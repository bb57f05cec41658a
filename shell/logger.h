#pragma once

#include "common/conversion_log.h"
#include "common/date_time_format.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// The result log of the day and the error list, in the day files 01.log … 31.log and
// "error.log" of the log folder. Both files only grow: each save appends the lines
// added since (O_APPEND, whole lines), so several processes can log into them at once,
// and only the lines not saved yet are kept in memory. A line goes to the file of the
// day on which it was logged.
class Logger : public ConversionLog {
  public:
    Logger(std::string logFolder, const RegionalSettings& regional, UserInterface& ui,
           std::function<LocalTime()> clock = LocalTime::Now);

    void AddResultLog(const std::string& line) override;
    void AddErrorLog(const std::string& message) override;
    void AddWarningLog(const std::string& message) override;
    // A line of the day's log with the time, as an error's, that is no error of the run
    // (it does not count in the exit code); saved at once.
    void AddNoticeLog(const std::string& message);
    void ClearErrors() override;
    bool HasErrors() const override { return !errors_.empty(); }
    void SaveLogs() override;

    // Deletes today's file when it was last written in an earlier month: the ring of day
    // files moves on.
    void LoadTodayLog();
    std::string DailyLogFileName() const;
    std::string ErrorLogFileName() const { return folder_ + "error.log"; }

    const std::vector<std::string>& ErrorList() const { return errors_; }
    // The day's lines not saved yet.
    std::vector<std::string> UnsavedLines() const;

    // A save that fails is reported once, and again only after a save succeeded. This
    // says that the reason was already reported (the settings folder refused writes).
    void FailureAlreadyReported() { failureReported_ = true; }

    bool createLogFile = true;
    // Shows a new line in the window's log pane.
    std::function<void(const std::string&)> onLine;
    // Tells of an error or a warning as it is recorded (standard error, on the command
    // line).
    std::function<void(const std::string&)> onError;

  private:
    struct PendingLine {
        std::string file;  // the day file of the moment it was logged
        LocalTime when;
        std::string text;
    };
    std::string DayFileName(const LocalTime& when) const;
    bool Append(const std::string& path, const std::string& text);
    void ReportFailure(const std::string& reason);

    std::string folder_;
    const RegionalSettings& regional_;
    UserInterface& ui_;
    std::function<LocalTime()> clock_;
    std::vector<std::string> errors_;
    std::size_t errorsSaved_ = 0;  // the first ones of errors_ are in error.log already
    std::deque<PendingLine> unsaved_;
    bool failureReported_ = false;
};

}  // namespace colvanta
