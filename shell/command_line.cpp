#include "shell/command_line.h"

#include "batch/destination_rule.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace colvanta {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A whole decimal integer that fits an int.
std::optional<int> ParseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::string Absolute(const std::string& folder) {
    if (!folder.empty() && folder.front() == '/') return folder;
    std::string cwd = CurrentDirectory();
    if (cwd.back() != '/') cwd += '/';
    return cwd + folder;
}

// What the switches say, before anything is converted.
struct Request {
    std::optional<std::string> excludeWordsFile;
    std::string excludeWords;
    std::string rule = SameFilePathMarker();
    std::optional<std::string> destinationFile;
    bool includeSubFolders = false;
    bool showHelp = false;
    std::string sourceFolder;
    std::string sourceName;
};

}  // namespace

std::string ReadTextSkippingBom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(std::strerror(errno ? errno : ENOENT));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw Failure(std::strerror(errno ? errno : EIO));
    std::string text = bytes.str();
    for (const std::string_view bom : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (text.rfind(bom, 0) == 0) return text.substr(bom.size());
    }
    return text;
}

std::string CommandLineHelpText() {
    return Translate(
        "Usage: colvanta [switches] source\n"
        "Converts the PRN reports of a folder, a file or a mask, logs each result and exits\n"
        "with the number of errors.\n"
        "\n"
        "source        a folder ending in \"/\", a file, or a mask such as /in/*.prn;\n"
        "              a last part without \".\" means every .prn file of its folder\n"
        "/f:code       destination format: -4143 Excel workbook (.xls), -4158 tab-delimited\n"
        "              text (.txt), 6 comma-separated text (.csv)\n"
        "/d:folder     destination folder rule (\"Same File Path\" by default)\n"
        "/dfn:file     one destination file name (overrides /d:)\n"
        "/s            include sub-folders\n"
        "/e:words      exclude paths containing these words (\";\" between, * and ?)\n"
        "/ef:file      read the exclude words from this file\n"
        "/t:n /p:text /sr:n /prf:n /prt:n /plugin /pluginsave /h\n"
        "              accepted for compatibility; they change no output\n"
        "/?, --help    this help; --version the program's version\n"
        "\n"
        "Example: colvanta /f:6 /s /d:/data/out /data/reports/\n");
}

void RunCommandLine(ApplicationCore& core, const std::function<bool()>& stopSignal,
                    std::ostream& helpOut) {
    Logger& log = core.log();
    ConversionOptionState& options = core.options();
    Request request;
    for (const std::string& argument : core.arguments()) {
        if (argument == "/min") continue;
        const std::string lower = LowerCaseAscii(argument);
        // Switches are matched without regard to case; values keep theirs, since a
        // lower-cased path names another file here.
        auto value = [&](const char* name) { return argument.substr(std::strlen(name)); };
        auto integer = [&](const char* name, const std::string& message) -> std::optional<int> {
            const std::optional<int> number = ParseInteger(value(name));
            if (!number) log.AddErrorLog(message);
            return number;
        };
        auto mustBeInteger = [](const char* what) {
            return FormatTranslated("Error, %s must be integer!", std::string(what));
        };
        if (StartsWith(lower, "/f:")) {
            if (!ParseInteger(value("/f:"))) {
                log.AddErrorLog(Translate("Error, Destination File Format must be integer!"));
                return;
            }
            if (!core.SelectFormatByCode(value("/f:"))) {
                log.AddErrorLog(Translate("Error, Cann't get Destination File Format!"));
                return;
            }
        } else if (StartsWith(lower, "/t:")) {
            const auto index = integer(
                "/t:", Translate("Error, Source Text File Delimited Format must be integer!"));
            if (!index) return;
            options.textDelimitedIndex = *index >= 0 && *index < kTextDelimitedItems ? *index : -1;
        } else if (StartsWith(lower, "/ef:")) {
            request.excludeWordsFile = value("/ef:");
        } else if (StartsWith(lower, "/e:")) {
            request.excludeWords = value("/e:");
        } else if (StartsWith(lower, "/dfn:")) {
            request.destinationFile = value("/dfn:");
        } else if (StartsWith(lower, "/d:")) {
            request.rule = value("/d:");
        } else if (lower == "/s") {
            request.includeSubFolders = true;
        } else if (lower == "/h") {
            // the window stays hidden in any case
        } else if (lower == "/plugin") {
            options.runPluginMacro = true;
        } else if (lower == "/pluginsave") {
            options.runPluginMacro = options.pluginSave = true;
        } else if (StartsWith(lower, "/p:")) {
            options.openPassword = value("/p:");
        } else if (StartsWith(lower, "/sr:")) {
            const auto sheet = integer("/sr:", mustBeInteger("/sr:"));
            if (!sheet) return;
            options.appointedSheet = true;
            options.appointedSheetNumber = *sheet;
        } else if (StartsWith(lower, "/prf:")) {
            const auto page = integer("/prf:", mustBeInteger("/prf:"));
            if (!page) return;
            options.pagesFromTo = true;
            options.pageFrom = *page;
        } else if (StartsWith(lower, "/prt:")) {
            const auto page = integer("/prt:", mustBeInteger("/prt:"));
            if (!page) return;
            options.pagesFromTo = true;
            options.pageTo = *page;
        } else if (lower == "/?") {
            request.showHelp = true;
        } else {
            const std::string folder = ExtractFilePath(argument);
            request.sourceFolder = folder.empty() ? std::string() : Absolute(folder);
            request.sourceName = ExtractFileName(argument);
            if (request.sourceName.find('.') == std::string::npos) request.sourceName = "*.prn";
        }
    }
    if (request.excludeWordsFile) {
        try {
            request.excludeWords = ReadTextSkippingBom(*request.excludeWordsFile);
        } catch (const Failure& failure) {
            log.AddErrorLog(
                FormatTranslated("Error, Cann't read exclude words from %s, error reason is %s",
                                 *request.excludeWordsFile, failure.what()));
            return;
        }
    }
    if (request.destinationFile) {
        // A name without a folder is taken in the current directory.
        const std::string folder = ExtractFilePath(*request.destinationFile);
        request.rule = (folder.empty() ? Absolute("") : folder) + SpecifiedFileMarker() + "\"" +
                       ExtractFileName(*request.destinationFile) + "\"";
    }
    AddListEntry(core.list(), true, request.sourceFolder, request.rule, request.sourceName,
                 request.excludeWords, request.includeSubFolders, core.ui(), core.regional());
    if (request.showHelp) {
        helpOut << CommandLineHelpText();
        return;
    }
    ManualBatch batch = core.MakeBatch(stopSignal);
    try {
        batch.RunManualBatch();
    } catch (const std::exception& e) {
        log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
}

}  // namespace colvanta
