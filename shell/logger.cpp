#include "shell/logger.h"

#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

namespace colvanta {
namespace {

std::int64_t ModifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + "\r\n";
    return text;
}

void AppendTo(const std::string& path, const std::string& text, bool create = false) {
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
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

std::string Logger::DailyLogFileName() const {
    return folder_ + FormatDateTime("dd", clock_(), regional_) + ".log";
}

void Logger::AddResultLog(const std::string& line) {
    unsaved_.push_back(EscapedForLog(line));
    if (onLine) onLine(unsaved_.back());
    // Lines that can never be saved (no log file wanted, a folder that refuses writes)
    // are not kept for ever.
    constexpr std::size_t kMostUnsavedLines = 100000;
    if (unsaved_.size() > kMostUnsavedLines) unsaved_.erase(unsaved_.begin());
}

void Logger::AddErrorLog(const std::string& message) {
    errors_.push_back(EscapedForLog(message));
    AddResultLog(FormatDateTime("hh:nn:ss", clock_(), regional_) + "   " + message);
    SaveLogs();
}

void Logger::ClearErrors() {
    errors_.clear();
    ++errorGeneration_;
}

void Logger::LoadTodayLog() {
    const std::string path = DailyLogFileName();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    std::tm parts{};
    localtime_r(&st.st_mtim.tv_sec, &parts);
    if (parts.tm_mon + 1 != clock_().month) unlink(path.c_str());  // the ring moves on
}

void Logger::Save(const std::vector<std::string>& lines, unsigned generation,
                  const std::string& path, Written& written) {
    try {
        struct stat st {};
        const bool unchanged = written.path == path && stat(path.c_str(), &st) == 0 &&
                               st.st_dev == written.device && st.st_ino == written.inode &&
                               st.st_size == written.size && ModifiedNs(st) == written.modified &&
                               written.generation == generation && written.lines <= lines.size();
        if (unchanged) {
            if (written.lines == lines.size()) return;
            AppendTo(path, Joined(lines, written.lines));
        } else {
            ReplacementFile file(path);
            file.Write(Joined(lines, 0));
            file.Commit();
        }
        if (stat(path.c_str(), &st) == 0) {
            written = {path,           st.st_dev,    st.st_ino, st.st_size,
                       ModifiedNs(st), lines.size(), generation};
        }
    } catch (const Failure& failure) {
        written = {};
        ui_.ShowMessage(FormatTranslated("Error, reason is %s", failure.what()),
                        MessageKind::Plain);
    }
}

void Logger::SaveLogs() {
    if (!createLogFile) return;
    if (!errors_.empty()) Save(errors_, errorGeneration_, ErrorLogFileName(), errorWritten_);
    if (unsaved_.empty()) return;
    // The day file only grows, by whole lines: what others wrote there stays, and the
    // lines of a long day are not kept in memory.
    try {
        AppendTo(DailyLogFileName(), Joined(unsaved_, 0), true);
        unsaved_.clear();
    } catch (const Failure& failure) {
        ui_.ShowMessage(FormatTranslated("Error, reason is %s", failure.what()),
                        MessageKind::Plain);
    }
}

}  // namespace colvanta
