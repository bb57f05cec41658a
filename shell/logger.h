#pragma once

#include "common/conversion_log.h"
#include "common/date_time_format.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// The result log of the day and the error list, in the day files 01.log … 31.log and
// "error.log" of the log folder. The day file only grows: each save appends the lines
// added since (O_APPEND, whole lines), so several processes can log into it and a long
// day's lines are not kept in memory. "error.log" holds the error list: it is appended to
// while it still holds what this process wrote, and rewritten when the list was cleared.
class Logger : public ConversionLog {
  public:
    Logger(std::string logFolder, const RegionalSettings& regional, UserInterface& ui,
           std::function<LocalTime()> clock = LocalTime::Now);

    void AddResultLog(const std::string& line) override;
    void AddErrorLog(const std::string& message) override;
    void ClearErrors() override;
    bool HasErrors() const override { return !errors_.empty(); }
    void SaveLogs() override;

    // Deletes today's file when it was last written in another month: the ring of day
    // files moves on.
    void LoadTodayLog();
    std::string DailyLogFileName() const;
    std::string ErrorLogFileName() const { return folder_ + "error.log"; }

    const std::vector<std::string>& ErrorList() const { return errors_; }
    // The day's lines not saved yet.
    const std::vector<std::string>& UnsavedLines() const { return unsaved_; }

    bool createLogFile = true;
    // Shows a new line in the window's log pane.
    std::function<void(const std::string&)> onLine;

  private:
    // What this process last left in one log file.
    struct Written {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t modified = 0;
        std::size_t lines = 0;
        unsigned generation = 0;
    };
    void Save(const std::vector<std::string>& lines, unsigned generation, const std::string& path,
              Written& written);

    std::string folder_;
    const RegionalSettings& regional_;
    UserInterface& ui_;
    std::function<LocalTime()> clock_;
    std::vector<std::string> errors_;
    std::vector<std::string> unsaved_;
    unsigned errorGeneration_ = 0;  // changes whenever the error list is cleared
    Written errorWritten_;
};

}  // namespace colvanta
