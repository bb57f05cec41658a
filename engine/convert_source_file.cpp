#include "engine/convert_source_file.h"

#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/format_table.h"
#include "engine/prn_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace colvanta {
namespace {

constexpr int kMaxCopyNames = 100;

bool CopyBytes(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += written;
        }
    }
}

// Removes the temporary copy when the conversion is over, however it ended.
class TemporaryCopy {
  public:
    explicit TemporaryCopy(std::string path) : path_(std::move(path)) {}
    ~TemporaryCopy() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  private:
    std::string path_;
};

std::string ConvertByCode(const std::string& formatCodeText, const std::string& source,
                          const std::string& destination, const RegionalSettings& regional) {
    FormatCode code = 0;
    const char* begin = formatCodeText.data();
    const char* end = begin + formatCodeText.size();
    const auto [parsedTo, error] = std::from_chars(begin, end, code);
    if (error != std::errc() || parsedTo != end) {
        return FormatTranslated("Unknown destination file format %s", formatCodeText);
    }
    switch (code) {
        case kFormatCodeTab:
            return ConvertPrnToTab(source, destination, regional);
        case kFormatCodeXls:
            return ConvertPrnToXls(source, destination, regional);
        case kFormatCodeCsv:
            return ConvertPrnToCsv(source, destination, regional);
        default:
            return FormatTranslated("Unknown destination file format %s", formatCodeText);
    }
}

}  // namespace

std::string SanitizeBrackets(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '[') c = '(';
        if (c == ']') c = ')';
    }
    return result;
}

std::string CopyWhenUnlocked(const std::string& from, const std::string& to) {
    const int input = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0) return {};
    struct stat st {};
    if (fstat(input, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(input);
        return {};
    }
    fcntl(input, F_SETFL, fcntl(input, F_GETFL) & ~O_NONBLOCK);
    const std::string folder = ExtractFilePath(to);
    const std::string name = ExtractFileName(to);
    std::string written;
    for (int attempt = 0; attempt < kMaxCopyNames && written.empty(); ++attempt) {
        const std::string candidate =
            attempt == 0 ? to : folder + "~" + std::to_string(attempt) + "~" + name;
        const int output =
            open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (output < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        const bool copied = CopyBytes(input, output);
        if (close(output) == 0 && copied) {
            written = candidate;
        } else {
            unlink(candidate.c_str());  // ours, and incomplete
            break;
        }
    }
    close(input);
    return written;
}

std::string ConvertSourceFile(const std::string& source, const std::string& destination,
                              const std::string& formatCodeText, const std::string& /*options*/,
                              UserInterface& ui, const RegionalSettings& regional) {
    std::string readFrom = SanitizeBrackets(source);
    const std::string writeTo = SanitizeBrackets(destination);
    std::string copy;
    if (readFrom != source) {
        copy = CopyWhenUnlocked(source, readFrom);
        if (!copy.empty()) readFrom = copy;
    }
    const TemporaryCopy removeCopy(copy);

    ui.ProcessPendingEvents();
    const std::string folder = ExtractFileDir(writeTo);
    if (!IsFolder(folder)) return FormatTranslated("%s directory do not exist", folder);
    return ConvertByCode(formatCodeText, readFrom, writeTo, regional);
}

}  // namespace colvanta
