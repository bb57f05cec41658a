#pragma once

#include "common/conversion_log.h"

#include <string>
#include <vector>

namespace colvanta::testing {

// A conversion log that keeps its lines and errors in memory.
class RecordingLog : public ConversionLog {
  public:
    void AddResultLog(const std::string& line) override { lines.push_back(line); }
    void AddErrorLog(const std::string& message) override {
        errors.push_back(message);
        if (errorsAsLines) lines.push_back("ERR " + message);
    }
    void AddWarningLog(const std::string& message) override { warnings.push_back(message); }
    void ClearErrors() override { errors.clear(); }
    bool HasErrors() const override { return !errors.empty(); }
    void SaveLogs() override { ++saves; }

    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool errorsAsLines = false;  // errors also in `lines`, as the day log has them
    int saves = 0;
};

}  // namespace colvanta::testing
