#include "shell/logger.h"

#include "common/failure.h"
#include "common/translate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>

namespace colvanta {
namespace {

// Lines that can never be saved (no log file wanted, a folder that refuses writes) are
// not kept for ever.
constexpr std::size_t kMostUnsavedLines = 100000;

// Whether the file was last written in a month before the one of `when`. Only the month
// counts, as in the ring of day files; a file written "later" (a clock set back) stays.
bool FromAnEarlierMonth(const struct stat& st, const LocalTime& when) {
    std::tm parts{};
    localtime_r(&st.st_mtim.tv_sec, &parts);
    if (parts.tm_mon + 1 == when.month) return false;
    const int fileTime[] = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    const int lineTime[] = {when.year, when.month, when.day, when.hour, when.minute, when.second};
    return std::lexicographical_compare(std::begin(fileTime), std::end(fileTime),
                                        std::begin(lineTime), std::end(lineTime));
}

// Appends `text` in one write, so that the whole lines of several processes never mix.
void AppendTo(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw Failure(std::strerror(errno));
    std::string_view left = text;
    while (!left.empty()) {
        const ssize_t n = write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            throw Failure(std::strerror(error));
        }
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    if (close(fd) != 0) throw Failure(std::strerror(errno));
}

// Deletes the day file `path` when it was last written in a month before `when`: the
// ring of day files moves on. The old file is locked and checked again first, so that of
// two processes only one deletes it, never the new file the other started.
void RetireIfFromAnEarlierMonth(const std::string& path, const LocalTime& when) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !FromAnEarlierMonth(st, when)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat locked {
    }, now{};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &locked) == 0 && stat(path.c_str(), &now) == 0 &&
        now.st_ino == locked.st_ino && now.st_dev == locked.st_dev && FromAnEarlierMonth(now, when))
        unlink(path.c_str());
    close(fd);
}

// `text` with its control characters written out ("\\n", "\\x1b"), so that a file name
// holding a line break can never forge a line of the log.
std::string EscapedForLog(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return escaped;
}

}  // namespace

Logger::Logger(std::string logFolder, const RegionalSettings& regional, UserInterface& ui,
               std::function<LocalTime()> clock)
    : folder_(std::move(logFolder)), regional_(regional), ui_(ui), clock_(std::move(clock)) {}

std::string Logger::DayFileName(const LocalTime& when) const {
    return folder_ + FormatDateTime("dd", when, regional_) + ".log";
}

std::string Logger::DailyLogFileName() const {
    return DayFileName(clock_());
}

std::vector<std::string> Logger::UnsavedLines() const {
    std::vector<std::string> lines;
    for (const PendingLine& line : unsaved_) lines.push_back(line.text);
    return lines;
}

void Logger::AddResultLog(const std::string& line) {
    const LocalTime now = clock_();
    unsaved_.push_back({DayFileName(now), now, EscapedForLog(line)});
    if (onLine) onLine(unsaved_.back().text);
    if (unsaved_.size() > kMostUnsavedLines) unsaved_.pop_front();
}

void Logger::AddErrorLog(const std::string& message) {
    errors_.push_back(EscapedForLog(message));
    if (onError) onError(errors_.back());
    AddResultLog(FormatDateTime("hh:nn:ss", clock_(), regional_) + "   " + message);
    SaveLogs();
}

void Logger::AddWarningLog(const std::string& message) {
    if (onError) onError(EscapedForLog(message));
    AddNoticeLog(message);
}

void Logger::AddNoticeLog(const std::string& message) {
    AddResultLog(FormatDateTime("hh:nn:ss", clock_(), regional_) + "   " + message);
    SaveLogs();
}

void Logger::ClearErrors() {
    errors_.clear();
    errorsSaved_ = 0;
}

void Logger::LoadTodayLog() {
    RetireIfFromAnEarlierMonth(DailyLogFileName(), clock_());
}

void Logger::ReportFailure(const std::string& reason) {
    if (failureReported_) return;
    failureReported_ = true;
    ui_.ShowMessage(FormatTranslated("Error, reason is %s", reason), MessageKind::Plain);
}

bool Logger::Append(const std::string& path, const std::string& text) {
    try {
        AppendTo(path, text);
        return true;
    } catch (const Failure& failure) {
        ReportFailure(FormatTranslated("Cannot write file %s (%s)", path, failure.what()));
        return false;
    }
}

void Logger::SaveLogs() {
    if (!createLogFile) return;
    bool saved = true;
    if (errorsSaved_ < errors_.size()) {
        std::string text;
        for (std::size_t i = errorsSaved_; i < errors_.size(); ++i) text += errors_[i] + "\r\n";
        if (Append(ErrorLogFileName(), text)) {
            errorsSaved_ = errors_.size();
        } else {
            saved = false;
        }
    }
    // One append per day file, in the order the lines were logged.
    std::size_t first = 0;
    while (first < unsaved_.size()) {
        std::size_t end = first;
        std::string text;
        while (end < unsaved_.size() && unsaved_[end].file == unsaved_[first].file)
            text += unsaved_[end++].text + "\r\n";
        RetireIfFromAnEarlierMonth(unsaved_[first].file, unsaved_[first].when);
        if (!Append(unsaved_[first].file, text)) {
            saved = false;
            break;
        }
        first = end;
    }
    unsaved_.erase(unsaved_.begin(), unsaved_.begin() + static_cast<std::ptrdiff_t>(first));
    if (saved) failureReported_ = false;
}

}  // namespace colvanta
