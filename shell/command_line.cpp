/*
 * Turns the program's arguments into one conversion run, or into the help, the version or a
 * preview of a report's columns. RunCommandLine first gathers the arguments in a Request and only
 * then acts on it, so a mistyped switch ends the run before a report is read. A run with standard
 * input, standard output or a device goes as a single source to ConvertThroughStandardStreams;
 * other runs become entries of the core's list, which a ManualBatch converts. Failures are
 * reported by logging them, not by a return value, and the summary counts the log's error list, so
 * it has to come last.
 */
#include "shell/command_line.h"

#include "batch/destination_rule.h"
#include "batch/report_layouts.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/small_file.h"
#include "common/translate.h"
#include "common/version.h"
#include "common/whole_number.h"
#include "engine/format_table.h"
#include "engine/report_preview.h"
#include "engine/source_decoding.h"
#include "shell/column_display.h"
#include "shell/standard_descriptors.h"
#include "shell/standard_streams_conversion.h"
#include "shell/stop_when.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>

namespace colvanta {
namespace {

// 1048576 bytes. The message in ReadExcludeWordsFile and the help text both say 1 MiB in words, so
// a new limit has to be written in all three places.
constexpr off_t kLargestExcludeWordsFile = 1 << 20;
// The lines --show-columns shows: a screenful.
constexpr std::size_t kShownLines = 40;

// Searching backwards from position 0 leaves index 0 as the one place where a match can begin, so
// the rest of a long argument is not scanned. An empty prefix matches any text.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The result ends in a slash so that Absolute can append a relative path directly. When getcwd
// fails, for instance because the working directory was removed, relative paths are taken from the
// root folder.
std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? WithTrailingSlash(buffer) : std::string("/");
}

// `path` against the working directory when it is relative.
std::string Absolute(const std::string& path) {
    // With /data as working directory, "in/a.prn" gives "/data/in/a.prn" and an empty path gives
    // "/data/". Addsource relies on the latter for names without a folder. Parts such as "./" are
    // kept, not resolved.
    return !path.empty() && path.front() == '/' ? path : CurrentDirectory() + path;
}

// "/zz", "/f6": a word after one "/" that names nothing on disk is a mistyped switch,
// never the root folder. A file name or mask there ("/a.prn", "/*.prn") stays a source.
bool LooksLikeSwitch(const std::string& argument) {
    // A lone "/" is too short to be a switch and stays a source, the root folder.
    if (argument.size() < 2 || argument[0] != '/') return false;
    // The search starts at 1 to pass over the leading slash. A second slash, a dot or a wildcard
    // marks a path: "/data/in" stops here, while "/zz" goes on to the disk test.
    if (argument.find_first_of("/.*?", 1) != std::string::npos) return false;
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
    // something on disk and is not called a switch.
    return lstat(argument.c_str(), &st) != 0;
}

// What the switches say, before anything is converted.
struct Request {
    // Only the path is kept while the arguments are parsed. The file is read afterwards and its
    // text replaces excludeWords, whichever of the two switches came first.
    std::optional<std::string> excludeWordsFile;
    std::string excludeWords;
    // The marker stands for "no output folder given". Later steps compare the rule with it to
    // decide whether standard input flows on to standard output and whether a destination folder
    // is passed along.
    std::string rule = SameFilePathMarker();
    // Holds what -o or /dfn: named until RunCommandLine has looked at it on disk. It is emptied
    // again when the name turns out to be a folder, a device or standard output, so a value after
    // that point means a destination file.
    std::optional<std::string> destinationFile;
    bool includeSubFolders = false;
    bool showHelp = false;
    bool showVersion = false;
    bool quiet = false;
    bool plainNumbers = false;                 // "--plain-numbers"
    std::optional<ColumnDetection> detection;  // "--detection"
    // One source as given: a folder and a name or mask in it, or standard input.
    struct Source {
        // Kept as typed for error messages. For "-" it is the only text filled in: folder and name
        // stay empty.
        std::string argument;
        std::string folder;
        std::string name;
        bool missing = false;  // a name that names nothing there
    };
    std::vector<Source> sources;  // every one is converted, in the order given
    bool fromStandardInput = false;
    bool toStandardOutput = false;
    // Empty here and in encoding means that the switch was not given.
    std::string layout;                         // "--layout NAME": every report follows it
    std::string encoding;                       // "--encoding NAME": every report is read in it
    std::optional<std::string> showColumns;     // "--show-columns REPORT"
    std::uint64_t maxInput = kDefaultMaxInput;  // "--max-input SIZE": of standard input
};

// The long options and "-o": each takes the next argument, or the text after "=".
enum class Option {
    None,
    Format,
    Output,
    OutputDir,
    Exclude,
    Layout,
    ShowColumns,
    Encoding,
    Detection,
    MaxInput
};

// Names are compared exactly, case included, unlike the slash switches. None is no error by
// itself: the caller then tries the argument as a switch without a separate value, or as a source.
Option OptionNamed(const std::string& name) {
    if (name == "--format") return Option::Format;
    if (name == "-o" || name == "--output") return Option::Output;
    if (name == "--output-dir") return Option::OutputDir;
    if (name == "--exclude") return Option::Exclude;
    if (name == "--layout") return Option::Layout;
    if (name == "--show-columns") return Option::ShowColumns;
    if (name == "--encoding") return Option::Encoding;
    if (name == "--detection") return Option::Detection;
    if (name == "--max-input") return Option::MaxInput;
    return Option::None;
}

// A layout's name, or the path of a layout file (one with a "/"), made absolute so that it
// means the same file wherever it is read.
std::string LayoutNameOrPath(const std::string& given) {
    // "ledger" stays a name to look up, while "./mine.ini" given in /data becomes
    // "/data/./mine.ini".
    return given.find('/') != std::string::npos ? Absolute(given) : given;
}

// Prints how `report` is cut: by the layout named, or the one its name chooses, or
// detected. What goes wrong is logged.
void ShowColumns(ApplicationCore& core, const std::string& report, const std::string& layoutName,
                 const std::string& encoding, std::uint64_t maxInput, std::ostream& out) {
    try {
        // "-" is standard input, read whole first: the columns come from every line.
        std::optional<PrivateFolder> folder;
        // The private folder is created just for "-", and it is declared outside this expression
        // because the copy in it must still exist when PreviewReport reads the path below. The
        // callback lets a stop request end a long copy; stopRequested may be unset, so it is
        // tested before it is called.
        const std::string path =
            report == "-"
                ? CopyStandardInput(folder.emplace(), maxInput,
                                    [&core] { return core.stopRequested && core.stopRequested(); })
                : Absolute(report);
        // ChooseFor reports the layouts it passed over through this list, and they are logged as
        // warnings, which leaves the error count as it was.
        std::vector<std::string> skipped;
        std::optional<ReportLayout> layout =
            ReportLayouts(core.LayoutsFolder()).ChooseFor(path, layoutName, &skipped);
        // The encoding given on the command line wins over the layout's. Without a layout an
        // otherwise default one is made to carry it, which is why the source text below asks for a
        // path too: a layout that holds just an encoding must still read as "columns detected".
        if (!encoding.empty()) (layout ? *layout : layout.emplace()).encoding = encoding;
        for (const std::string& warning : skipped) core.log().AddWarningLog(warning);
        // A null layout pointer leaves PreviewReport without a layout to follow. The pointer
        // refers to the local optional, which outlives the call.
        const ReportPreview preview = PreviewReport(
            path, core.regional(), layout ? &*layout : nullptr, kShownLines, core.detection());
        const std::string source =
            layout && !layout->path.empty()
                ? FormatTranslated("layout %s (%s)", layout->name, layout->path)
                : Translate("columns detected");
        // Lines the layout skips are counted in the numbering: with skipLines at 5 the first line
        // shown is number 6, and without a layout it is 1.
        out << FormatColumnDisplay(report, source, preview, 1 + (layout ? layout->skipLines : 0));
    } catch (const Failure& failure) {
        // Only Failure is turned into a log entry here; other exceptions pass on to the caller.
        core.log().AddErrorLog(
            FormatTranslated("Error, Cann't show the columns of %s! Error Reason is %s", report,
                             std::string(failure.what())));
    }
}

// "2 converted, 1 failed" on standard error, unless quiet. Every error counts as a
// failure: a file that did not convert, a folder with nothing to convert, a stop.
void SaySummary(ApplicationCore& core, int converted, bool quiet) {
    if (quiet) return;
    // The second number is the size of the log's error list at this moment, so errors logged after
    // this call would be missing from the line.
    core.ui().ShowMessage(
        FormatTranslated("%d converted, %d failed", converted, core.log().ErrorList().size()),
        MessageKind::Plain);
}

}  // namespace

// The reader's FileUnreadable is rethrown as Failure carrying the same reason, so callers need to
// catch one type.
std::string ReadExcludeWordsFile(const std::string& path) {
    std::string text;
    try {
        text = ReadSmallRegularFile(path, kLargestExcludeWordsFile, Translate("larger than 1 MiB"));
    } catch (const FileUnreadable& unreadable) {
        throw Failure(unreadable.reason);
    }
    // At most one mark is removed, and it must be at the very start. A file that holds nothing but
    // a mark gives an empty text.
    for (const std::string_view bom : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (text.rfind(bom, 0) == 0) return text.substr(bom.size());
    }
    return text;
}

// Carries no line end; RunCommandLine adds it when printing.
std::string VersionText() {
    return kProductVersionText;
}

// One text, passed whole to Translate and ending with its own newline. Some figures in it repeat
// constants of the code: the 40 lines of --show-columns are kShownLines and the 1 MiB of /ef: is
// kLargestExcludeWordsFile. Changing a constant means changing the text as well.
std::string CommandLineHelpText() {
    return Translate(
        "Usage: colvanta [options] SOURCE...   convert, log, exit with the error count\n"
        "       colvanta                       the window (needs a desktop)\n"
        "       colvanta --window FILE...      the window with these files in its list\n"
        "       colvanta /min                  the watches in the tray (without a\n"
        "                                      display: as --headless)\n"
        "       colvanta --headless [--quiet]  the watches of watcher.ini as a service,\n"
        "                                      without a window\n"
        "\n"
        "Converts PRN reports (text printed with space-aligned columns) into spreadsheets,\n"
        "logs each result, and exits with the number of errors (0 when all went well,\n"
        "at most 125; 130 or 143 when Ctrl+C or SIGTERM stopped it, 129 for a hangup).\n"
        "\n"
        "SOURCE...        files, folders or masks such as in/*.prn, each converted, one\n"
        "                 summary for all; relative paths are taken from the working\n"
        "                 directory; a folder means its .prn files; an existing file is\n"
        "                 itself, any other name an error; - reads standard input\n"
        "--               ends the options: what follows is a source, even -x or /x\n"
        "/f:FORMAT        destination format, by name or code: xls (-4143), txt (-4158),\n"
        "--format FORMAT  csv (6), xlsx (51); xls by default\n"
        "-o FILE          the destination file of one source (/dfn:FILE); - writes to\n"
        "--output FILE    standard output (text formats only when it is a terminal); an\n"
        "                 existing folder is the output folder, a device or a FIFO is\n"
        "                 written as it is\n"
        "--output-dir DIR destination folder rule (/d:DIR); the source's folder by default\n"
        "-r, --recursive  include sub-folders (/s)\n"
        "--exclude WORDS  skip paths containing these words, \";\" between, * and ? (/e:)\n"
        "/ef:FILE         read the exclude words from FILE (a text file of at most 1 MiB)\n"
        "--layout NAME    cut and type the reports by the layout NAME (/layout:NAME), or by\n"
        "                 the layout file at a path with a / (./mine.ini); by default a\n"
        "                 report follows the first layout whose Mask matches\n"
        "--show-columns REPORT\n"
        "                 print the report's first 40 lines with the column breaks\n"
        "                 marked, and their cells, instead of converting (- reads standard\n"
        "                 input)\n"
        "--plain-numbers  .csv and .txt get numbers in plain form (-1234.56, 0.125) and\n"
        "                 dates as yyyy-mm-dd instead of as the report writes them\n"
        "--encoding NAME  the code page of the reports (CP850, Shift_JIS: any name iconv -l\n"
        "                 lists), over a layout's Encoding\n"
        "--detection auto|classic\n"
        "                 how columns are found: auto (the default) reads the table lines\n"
        "                 as a person does, one space can part columns and numbers align\n"
        "                 right; classic parts columns at two or more spaces only, as the\n"
        "                 first versions did (a layout's Detection key decides over it)\n"
        "--max-input SIZE a report read from standard input (-) is copied to a temporary\n"
        "                 file first; at most SIZE of it (4G by default; 500M, 64K, bytes),\n"
        "                 and never so much that its file system falls below 5 percent free\n"
        "-q, --quiet      no progress line; errors still go to standard error (with\n"
        "                 --headless: no line for each converted file)\n"
        "/t:n /p:text /sr:n /prf:n /prt:n /plugin /pluginsave /h\n"
        "                 accepted for compatibility; they change no output\n"
        "-h, --help, /?   this help;  --version  the program's version\n"
        "\n"
        "Errors and a summary go to standard error, each line starting \"colvanta: \";\n"
        "standard output carries only data.\n"
        "Layouts are files NAME.ini in the \"layouts\" folder beside the settings.\n"
        "COLVANTA_HOME=DIR keeps the settings, the watches and the logs in DIR, for every\n"
        "mode.\n"
        "The service (--headless) prints a line per watch at start and says at once which\n"
        "cannot work; SIGHUP reads watcher.ini, set.ini and the layouts again; SIGTERM or\n"
        "SIGINT stops it with exit code 0 (failed files are in the logs).\n"
        "\n"
        "Examples:\n"
        "  colvanta --format csv -r --output-dir /data/out /data/reports/\n"
        "  colvanta /f:6 /s /d:/data/out /data/reports/\n"
        "  colvanta --format csv - -o - < report.prn | head\n"
        "  colvanta --layout ledger --show-columns GL0126.prn\n"
        "  colvanta --window GL0126.prn GL0226.prn\n"
        "  colvanta /min\n"
        "  COLVANTA_HOME=/srv/colvanta colvanta --headless --quiet\n");
}

// Works in a fixed order: parse, apply the run's choices, answer help or version, read the exclude
// words, show columns, settle where the output goes, convert. Each step may log an error and
// return, which leaves the later ones undone. A null `console` just means that nobody is told
// about quiet.
void RunCommandLine(ApplicationCore& core, const std::function<bool()>& stopSignal,
                    std::ostream& out, ConsoleUi* console) {
    Logger& log = core.log();
    Request request;
    const std::vector<std::string>& arguments = core.arguments();
    // Accepts a code or a name and selects the format on the core at once, so the last format
    // given decides. False means that an error has been logged and the run must end.
    auto selectFormat = [&](const std::string& text) {
        std::string code = text;
        // A whole number such as "6" or "-4143" is used as the code directly. Other text, such as
        // "csv", is looked up by name, and an empty code means that no format has that name.
        if (!ParseWholeNumber<int>(text)) {
            code = FormatCodeByName(core.formats(), text);
            if (code.empty()) {
                // Names the formats there are: "xls (-4143), txt (-4158), ...".
                std::string known;
                for (const TFormatNode& node : core.formats()) {
                    if (!known.empty()) known += ", ";
                    // Cuts the first character of the extension, the dot, so ".xls" is listed as
                    // "xls". An extension must not be empty here, since substr(1) would throw.
                    known += node.Extension.substr(1) + " (" + node.CodeText + ")";
                }
                log.AddErrorLog(
                    FormatTranslated("Error, unknown format %s; the formats are %s", text, known));
                return false;
            }
        }
        // A number skips the name lookup above, so a code that belongs to no format is found out
        // here.
        if (!core.SelectFormatByCode(code)) {
            log.AddErrorLog(Translate("Error, Cann't get Destination File Format!"));
            return false;
        }
        return true;
    };
    // Sorts an argument into folder and name and records it. A name that does not exist is only
    // marked as missing: logging waits until the kind of run is known, because a batch clears
    // earlier errors.
    auto addSource = [&](const std::string& argument) {
        Request::Source source{argument, {}, {}, false};
        if (argument == "-") {
            request.fromStandardInput = true;
            request.sources.push_back(source);
            return;
        }
        struct stat st {};
        // stat follows symbolic links, so a link to a folder is taken as that folder. From /data
        // the argument "in" becomes folder "/data/in/" with the mask "*.prn".
        if (stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            source.folder = WithTrailingSlash(Absolute(argument));  // a folder, as ls takes it
            source.name = "*.prn";
        } else {
            source.folder = Absolute(ExtractFilePath(argument));
            source.name = ExtractFileName(argument);
            // A name means what it names: an existing file is itself, whatever its
            // extension, a mask is a mask; anything else is an error, never the folder's
            // reports.
            const bool mask = source.name.find_first_of("*?") != std::string::npos;
            // A mask is not looked up on disk, so it is not marked as missing even if it matches
            // no file.
            source.missing = !mask && stat(argument.c_str(), &st) != 0;
        }
        request.sources.push_back(source);
    };
    bool optionsEnded = false;  // after "--" every argument is a source
    // An index rather than an iterator over values, because an option may take the following
    // argument and move `i` past it.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Tested before anything else, so a second "--" is a source as well. A "-" after it still
        // means standard input, since addSource decides that.
        if (optionsEnded) {
            addSource(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Passed over without effect: a command-line conversion has no window to minimise.
        if (argument == "/min") continue;
        const std::string lower = LowerCaseAscii(argument);
        // Switches are matched without regard to case; values keep theirs, since a
        // lower-cased path names another file here.
        auto value = [&](const char* name) { return argument.substr(std::strlen(name)); };
        // The optional is tested, not the number, so 0 is accepted. Callers use the result only to
        // learn whether to end the run; the number itself is dropped.
        auto integer = [&](const char* name, const std::string& message) -> std::optional<int> {
            const std::optional<int> number = ParseWholeNumber<int>(value(name));
            if (!number) log.AddErrorLog(message);
            return number;
        };
        auto mustBeInteger = [](const char* what) {
            return FormatTranslated("Error, %s must be integer!", std::string(what));
        };
        // "--name=value", "--name value" and "-o value".
        const std::size_t equals = argument.find('=');
        // Only arguments that begin with "--" are split at "=", so a source called "a=b.prn" stays
        // whole and "-o=x" is refused as an unknown switch.
        const bool longWithValue = StartsWith(argument, "--") && equals != std::string::npos;
        const Option option = OptionNamed(longWithValue ? argument.substr(0, equals) : argument);
        if (option != Option::None) {
            std::string optionValue;
            if (longWithValue) {
                // Split at the first "=" only: "--output=a=b.csv" gives "a=b.csv". "--layout="
                // gives an empty value and does not reach for the next argument.
                optionValue = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, which is what makes "-o -"
                // work. It also means that "--exclude -r" excludes the word "-r" and does not turn
                // on sub-folders.
                optionValue = arguments[++i];
            } else {
                log.AddErrorLog(
                    FormatTranslated("Error, %s needs a value; see colvanta --help", argument));
                return;
            }
            switch (option) {
                case Option::Format:
                    if (!selectFormat(optionValue)) return;
                    break;
                case Option::Output:
                    // A "-" is kept as a flag and not as a file name, so that no file called "-"
                    // is created.
                    request.toStandardOutput = optionValue == "-";
                    if (!request.toStandardOutput) request.destinationFile = optionValue;
                    break;
                case Option::OutputDir:
                    request.rule = optionValue;
                    break;
                case Option::Exclude:
                    request.excludeWords = optionValue;
                    break;
                case Option::Layout:
                    request.layout = LayoutNameOrPath(optionValue);
                    break;
                case Option::ShowColumns:
                    request.showColumns = optionValue;
                    break;
                case Option::Encoding:
                    // Checked during parsing, so an unknown name ends the run here and not once
                    // for each report.
                    if (!IsKnownEncoding(optionValue)) {
                        log.AddErrorLog(FormatTranslated(
                            "Error, unknown encoding %s; iconv -l lists the names", optionValue));
                        return;
                    }
                    request.encoding = optionValue;
                    break;
                case Option::MaxInput:
                    // The optional tells a size from text that is none; the default stays in place
                    // only when the option is absent.
                    if (const auto size = ParseByteSize(optionValue)) {
                        request.maxInput = *size;
                    } else {
                        log.AddErrorLog(FormatTranslated(
                            "Error, --max-input %s is no size; give bytes, or K, M, G, T as 500M",
                            optionValue));
                        return;
                    }
                    break;
                case Option::Detection:
                    // An empty result here is an unknown name. After parsing, an empty field can
                    // therefore only mean that the option was not given.
                    request.detection = ColumnDetectionByName(optionValue);
                    if (!request.detection) {
                        log.AddErrorLog(FormatTranslated(
                            "Error, unknown detection %s; it is auto or classic", optionValue));
                        return;
                    }
                    break;
                // Cannot be reached because of the test above; the case lets the switch name each
                // value of Option.
                case Option::None:
                    break;
            }
        } else if (StartsWith(lower, "/f:")) {
            // The colon belongs to each prefix, so "/d:" does not match "/dfn:" nor "/e:" match
            // "/ef:", and the order of these tests does not matter.
            if (!selectFormat(value("/f:"))) return;
        } else if (StartsWith(lower, "/t:")) {
            // Accepted, checked and left: no conversion reads a delimiter, a password, a
            // sheet or a page range, nor runs a plug-in.
            if (!integer("/t:",
                         Translate("Error, Source Text File Delimited Format must be integer!")))
                return;
        } else if (StartsWith(lower, "/layout:")) {
            request.layout = LayoutNameOrPath(value("/layout:"));
        } else if (StartsWith(lower, "/ef:")) {
            request.excludeWordsFile = value("/ef:");
        } else if (StartsWith(lower, "/e:")) {
            request.excludeWords = value("/e:");
        } else if (StartsWith(lower, "/dfn:")) {
            request.destinationFile = value("/dfn:");
        } else if (StartsWith(lower, "/d:")) {
            request.rule = value("/d:");
        } else if (lower == "/s" || argument == "-r" || argument == "--recursive") {
            // The slash form is compared in lower case and the dash forms as typed: "/S" works,
            // while "-R" ends as an unknown switch.
            request.includeSubFolders = true;
        } else if (argument == "-q" || argument == "--quiet") {
            request.quiet = true;
        } else if (argument == "--plain-numbers") {
            request.plainNumbers = true;
        } else if (lower == "/h") {
            // the window stays hidden in any case
        } else if (lower == "/plugin" || lower == "/pluginsave" || StartsWith(lower, "/p:")) {
            // as /t:
        } else if (StartsWith(lower, "/sr:")) {
            if (!integer("/sr:", mustBeInteger("/sr:"))) return;  // as /t:
        } else if (StartsWith(lower, "/prf:")) {
            if (!integer("/prf:", mustBeInteger("/prf:"))) return;
        } else if (StartsWith(lower, "/prt:")) {
            if (!integer("/prt:", mustBeInteger("/prt:"))) return;
        } else if (lower == "/?" || argument == "-h" || argument == "--help") {
            // Only noted, so that parsing goes on: "--help --zz" reports the unknown switch and
            // prints no help.
            request.showHelp = true;
        } else if (argument == "--version") {
            request.showVersion = true;
        } else if (argument == kHeadlessOption) {
            // Stands ahead of the general dash test below, which would otherwise call this option
            // unknown.
            log.AddErrorLog(Translate(
                "Error, --headless runs the watches of watcher.ini and takes no other option "
                "than --quiet; see colvanta --help"));
            return;
        } else if ((argument.size() > 1 && argument[0] == '-') || LooksLikeSwitch(argument)) {
            // Comes after all known switches, so what is left with a leading dash is an error. The
            // length test lets a single "-" through to addSource. A file whose name starts with a
            // dash can be given after "--" or as "./-x".
            log.AddErrorLog(
                FormatTranslated("Error, unknown switch %s; see colvanta --help", argument));
            return;
        } else {
            addSource(argument);
        }
    }
    // Done once parsing is over, so the place of -q among the arguments does not matter.
    if (console && request.quiet) console->SetQuiet(true);
    // For this run only: the setting stays as it is.
    core.ChooseForThisRun(request.plainNumbers, request.detection);
    // What goes to standard output must get there: a closed or full one is an error.
    auto checkOutput = [&] {
        // Has to run after the writing, as it asks the stream how that went. An empty text means
        // no problem.
        const std::string problem = StandardOutputProblem(out);
        if (!problem.empty())
            log.AddErrorLog(
                FormatTranslated("Error, cannot write to standard output: %s", problem));
    };
    if (request.showHelp || request.showVersion) {
        // Help wins when both were asked for.
        out << (request.showHelp ? CommandLineHelpText() : VersionText() + "\n");
        checkOutput();
        return;
    }
    if (request.excludeWordsFile) {
        try {
            // Replaces the words from /e: or --exclude; the two are not joined. An unreadable file
            // ends the run, since going on would convert reports that were meant to be left out.
            request.excludeWords = ReadExcludeWordsFile(*request.excludeWordsFile);
        } catch (const Failure& failure) {
            log.AddErrorLog(
                FormatTranslated("Error, Cann't read exclude words from %s, error reason is %s",
                                 *request.excludeWordsFile, failure.what()));
            return;
        }
    }
    if (request.showColumns) {
        // Sources given beside --show-columns are not looked at: the preview is the whole run.
        ShowColumns(core, *request.showColumns, request.layout, request.encoding, request.maxInput,
                    out);
        checkOutput();
        return;
    }
    if (request.sources.empty()) {
        log.AddErrorLog(Translate("Error, no source given; see colvanta --help"));
        return;
    }
    // -o names what it names: an existing folder is the output folder, an existing file
    // that is no regular file (a device, a FIFO) is written as it is, never replaced.
    // /dev/stdout is standard output whatever it leads to (a file the shell opened too).
    std::string outputDevice;
    if (request.destinationFile) {
        const std::string& given = *request.destinationFile;
        struct stat st {};
        const bool exists = stat(given.c_str(), &st) == 0;
        // Compared by name before the results of stat are used. With standard output redirected to
        // a file, stat reports a regular file for these names, and the tests below would not
        // recognise the stream.
        if (given == "/dev/stdout" || given == "/dev/fd/1" || given == "/proc/self/fd/1") {
            request.toStandardOutput = true;
            request.destinationFile.reset();
        } else if (exists && S_ISDIR(st.st_mode)) {
            // `given` refers to the string inside destinationFile, so it must be used before
            // reset() destroys that string. The folder takes the place of one set with
            // --output-dir.
            request.rule = Absolute(given);
            request.destinationFile.reset();
        } else if (exists && (!S_ISREG(st.st_mode) || StartsWith(given, "/dev/"))) {
            // Reached also for a regular file below /dev/, as when "/dev/fd/3" leads to an open
            // file. A path that does not exist yet does not come here and remains the destination
            // file.
            outputDevice = Absolute(given);
            request.destinationFile.reset();
        }
    }
    // One destination file, or a stream, holds one report: refused before anything is
    // converted.
    const bool oneOutput = request.destinationFile || request.toStandardOutput ||
                           request.fromStandardInput || !outputDevice.empty();
    // Counts the sources as given, before the missing ones are sorted out: two names are refused
    // even if one of them does not exist.
    if (oneOutput && request.sources.size() > 1) {
        log.AddErrorLog(
            Translate("Error, -o, --output, /dfn: and - take one source; see colvanta --help"));
        return;
    }
    // A report from standard input without -o or --output-dir goes to standard output,
    // as a filter's does; a workbook there must be asked for (-o -), never made by chance.
    if (request.fromStandardInput && !request.destinationFile && !request.toStandardOutput &&
        outputDevice.empty() && request.rule == SameFilePathMarker()) {
        // With csv as the current format "colvanta -" goes on and writes to standard output; with
        // a workbook format it ends here.
        if (IsWorkbookExtension(core.CurrentFormat().extension)) {
            log.AddErrorLog(Translate(
                "Error, a workbook read from standard input needs -o FILE, or -o - into a "
                "pipe; see colvanta --help"));
            return;
        }
        request.toStandardOutput = true;
    }
    if (request.fromStandardInput || request.toStandardOutput || !outputDevice.empty()) {
        // There is exactly one: an empty list returned earlier, and several were refused because
        // each condition of this branch also sets oneOutput.
        const Request::Source& only = request.sources.front();
        if (only.missing) {
            log.AddErrorLog(FormatTranslated("Error, no such file or folder: %s", only.argument));
            return;
        }
        StreamsConversion streams;
        streams.fromStandardInput = request.fromStandardInput;
        streams.toStandardOutput = request.toStandardOutput;
        streams.outputDevice = outputDevice;
        // Empty for standard input, whose folder and name were not filled in; the
        // fromStandardInput flag says where the report comes from.
        streams.source = only.folder + only.name;
        if (request.destinationFile) streams.destination = Absolute(*request.destinationFile);
        // Left at its default when no folder was given, so the marker itself is not passed on as a
        // folder.
        if (request.rule != SameFilePathMarker()) streams.destinationFolder = request.rule;
        streams.layout = request.layout;
        streams.encoding = request.encoding;
        // This and the detection are read from the core, where ChooseForThisRun has put the run's
        // choices, and not from the request, whose detection may be empty.
        streams.plainNumbers = core.plainNumbers();
        streams.detection = core.detection();
        streams.maxInput = request.maxInput;
        const bool converted = ConvertThroughStandardStreams(core, streams, out);
        SaySummary(core, converted ? 1 : 0, request.quiet);
        return;
    }
    if (request.destinationFile) {
        // A name without a folder is taken in the current directory.
        const std::string folder = ExtractFilePath(*request.destinationFile);
        // For "-o out.csv" in /data the rule is "/data/", the marker, then "out.csv" in double
        // quotes: folder and file name travel in one string. It overwrites a rule set with
        // --output-dir.
        request.rule = Absolute(folder) + SpecifiedFileMarker() + "\"" +
                       ExtractFileName(*request.destinationFile) + "\"";
    }
    // Each source its own entry of one batch: one summary for all, and each source's
    // failures logged and counted while the others convert.
    // A batch starts with an empty error list: these are logged once it has run.
    std::vector<std::string> sourceErrors;
    for (const Request::Source& source : request.sources) {
        struct stat st {};
        if (source.missing) {
            sourceErrors.push_back(
                FormatTranslated("Error, no such file or folder: %s", source.argument));
        } else if (stat(source.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            sourceErrors.push_back(FormatTranslated("Error, \"%s\" is not exists!", source.folder));
        } else if (AddListEntry(core.list(), true, source.folder, request.rule, source.name,
                                request.excludeWords, request.includeSubFolders, core.ui(),
                                core.regional())) {
            // back() is the entry just added, so these two lines belong inside the success branch.
            // After a refusal they would change the entry of another source, or read an empty
            // list.
            core.list().entries.back().Layout = request.layout;
            core.list().entries.back().Encoding = request.encoding;
        }
    }
    // Declared before the batch that holds its token, so it is destroyed after the batch.
    const StopWhen stop(stopSignal);
    ManualBatch batch = core.MakeBatch(stop.token());
    try {
        // An exception is logged and goes no further, so the source errors and the summary below
        // still come out.
        batch.RunManualBatch();
    } catch (const std::exception& e) {
        log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
    // Logged before the summary so that they are in its count: with three sources, two converted
    // and one missing, it says "2 converted, 1 failed".
    for (const std::string& error : sourceErrors) log.AddErrorLog(error);
    SaySummary(core, batch.filesConverted, request.quiet);
}

}  // namespace colvanta
