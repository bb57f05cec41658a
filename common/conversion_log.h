#pragma once

#include <string>

namespace colvanta {

// Where conversions report: the day's result log and the list of errors. The
// application's logger implements it; batch runs and watches only report.
class ConversionLog {
  public:
    virtual ~ConversionLog() = default;
    // A line of the day's log ("hh:nn:ss" and the text are the caller's).
    virtual void AddResultLog(const std::string& line) = 0;
    // An error: kept in the error list, logged with the time, and saved at once.
    virtual void AddErrorLog(const std::string& message) = 0;
    // A warning: logged with the time as an error is, told where errors are told, but
    // no error of the run (the output was written as it should be).
    virtual void AddWarningLog(const std::string& message) = 0;
    virtual void ClearErrors() = 0;
    virtual bool HasErrors() const = 0;
    virtual void SaveLogs() = 0;
};

}  // namespace colvanta
