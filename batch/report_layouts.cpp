#include "batch/report_layouts.h"

#include "batch/wildcard_mask.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/convert_source_file.h"

#include <dirent.h>

#include <filesystem>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace colvanta {
namespace {

bool EndsWithIni(const std::string& name) {
    return name.size() > 4 && LowerCaseAscii(name.substr(name.size() - 4)) == ".ini";
}

// The layout files of `folder` by name; none when the folder is missing.
std::vector<std::string> LayoutFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && EndsWithIni(name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this process has not yet said that `path` cannot be read: a folder of layouts
// read for every report must not say it for every report.
bool FirstTimeUnreadable(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(mutex);
    return said.insert(path).second;
}

// What a layout file held when it was last read, by its path. A run converts many
// reports by the same few layouts and a service converts for months: a file is read for
// each report, as it may have changed, but parsed again only when its text changed.
class KnownLayoutFiles {
  public:
    struct Known {
        std::string text;
        std::vector<std::string> masks;
        std::shared_ptr<const ReportLayout> parsed;  // once a report followed it
    };

    // What the file at `path` holds. Throws Failure where it cannot be read.
    std::shared_ptr<Known> Read(const std::string& path) {
        std::string text = ReadLayoutFile(path);
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Known>& known = files_[path];
        if (!known || known->text != text) {
            known = std::make_shared<Known>();
            known->masks = LayoutMasks(text);
            known->text = std::move(text);
        }
        return known;
    }

    // The layout of a file Read gave, parsed once. Throws Failure where it is wrong.
    ReportLayout Parsed(Known& known, const std::string& path) {
        const std::lock_guard lock(mutex_);
        if (!known.parsed)
            known.parsed =
                std::make_shared<const ReportLayout>(ParseReportLayout(known.text, path));
        return *known.parsed;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Known>> files_;
};

KnownLayoutFiles& LayoutFilesOfThisProcess() {
    static KnownLayoutFiles files;
    return files;
}

// The layout in the file at `path`, parsed once while the file stays as it is.
ReportLayout LayoutOfFile(const std::string& path) {
    KnownLayoutFiles& files = LayoutFilesOfThisProcess();
    const std::shared_ptr<KnownLayoutFiles::Known> known = files.Read(path);
    return files.Parsed(*known, path);
}

}  // namespace

std::string ReportLayouts::PathOf(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        throw Failure(
            FormatTranslated("The layout name \"%s\" is no file name of %s", name, folder_));
    }
    return folder_ + "/" + (EndsWithIni(name) ? name : name + ".ini");
}

std::vector<std::string> ReportLayouts::Names() const {
    std::vector<std::string> names = LayoutFileNames(folder_);
    for (std::string& name : names) name.resize(name.size() - 4);
    return names;
}

std::vector<std::string> ReportLayouts::Problems() const {
    std::vector<std::string> problems;
    for (const std::string& file : LayoutFileNames(folder_)) {
        const std::string path = folder_ + "/" + file;
        try {
            ReadReportLayout(path);
        } catch (const Failure& failure) {
            problems.push_back(failure.what());
            FirstTimeUnreadable(path);  // said here: a conversion need not say it again
        }
    }
    return problems;
}

std::string ReportLayouts::Save(const std::string& name, const ReportLayout& layout) const {
    const std::string path = PathOf(name);
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) throw Failure(FormatTranslated("Cannot create file %s", folder_));
    ReplacementFile file(path);
    file.Write(FormatReportLayout(layout));
    file.Commit();
    return path;
}

std::optional<ReportLayout> ReportLayouts::ChooseFor(const std::string& reportPath,
                                                     const std::string& name,
                                                     std::vector<std::string>* skipped) const {
    // A name with a "/" is the path of a layout file; any other names one of the folder.
    if (!name.empty())
        return LayoutOfFile(name.find('/') != std::string::npos ? name : PathOf(name));
    const std::string reportName = ExtractFileName(reportPath);
    KnownLayoutFiles& files = LayoutFilesOfThisProcess();
    for (const std::string& file : LayoutFileNames(folder_)) {
        const std::string path = folder_ + "/" + file;
        std::shared_ptr<KnownLayoutFiles::Known> known;
        try {
            known = files.Read(path);
        } catch (const Failure& failure) {
            // One stray file must not stop every conversion, even of reports no layout is for.
            if (skipped && FirstTimeUnreadable(path))
                skipped->push_back(FormatTranslated("Warning, %s; it is skipped", failure.what()));
            continue;
        }
        if (std::any_of(known->masks.begin(), known->masks.end(),
                        [&](const std::string& mask) { return MatchesFileMask(reportName, mask); }))
            return files.Parsed(*known, path);
    }
    return std::nullopt;
}

std::string ConvertFollowingLayout(const ReportLayouts& layouts, const std::string& layoutName,
                                   const std::string& reportPath, const std::string& source,
                                   const std::string& destination,
                                   const std::string& formatCodeText,
                                   const RegionalSettings& regional, CellFindings& findings) {
    findings.problems.clear();
    findings.warnings.clear();
    findings.skippedLayouts.clear();
    findings.refusedForTheReport = false;
    std::optional<ReportLayout> layout;
    if (!layoutName.empty() || !layouts.folder().empty()) {
        try {
            layout = layouts.ChooseFor(reportPath, layoutName, &findings.skippedLayouts);
        } catch (const Failure& failure) {
            return failure.what();
        }
    }
    // A named code page applies with or without a layout; an empty layout changes nothing
    // else. A name iconv does not know fails the conversion where the report is read.
    if (!findings.encoding.empty()) {
        if (!layout) layout.emplace();
        layout->encoding = findings.encoding;
    }
    LayoutUse use{layout ? &*layout : nullptr};
    use.plainNumbers = findings.plainNumbers;
    use.detection = findings.detection;
    use.syncLater = findings.syncLater;
    std::string error = ConvertSourceFile(source, destination, formatCodeText, regional, &use);
    findings.refusedForTheReport = use.refusedForTheReport;
    if (error.empty()) {
        findings.problems = use.cellProblems;
        findings.warnings = use.decimalWarnings;
    }
    return error;
}

}  // namespace colvanta
