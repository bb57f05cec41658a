#pragma once

#include "common/folder_sync.h"
#include "common/regional_settings.h"
#include "engine/report_layout.h"

#include <optional>
#include <string>
#include <vector>

namespace colvanta {

// The layouts of the "layouts" folder beside the settings: which one a report follows.
class ReportLayouts {
  public:
    // `folder` may be missing: then there are no layouts to choose by mask.
    explicit ReportLayouts(std::string folder) : folder_(std::move(folder)) {}

    // The layout a report follows: the one named `name` when a name is given (a name
    // with a "/" is the path of a layout file anywhere), otherwise
    // the first, in name order, one of whose masks matches the report's file name;
    // none when no layout's mask matches. Throws Failure naming the file when the named
    // layout cannot be read or is wrong, or when a layout that may match is; a layout
    // whose masks can be read and do not match is not looked at further. A file of the
    // folder that cannot be read at all (a FIFO, a folder, a link loop named *.ini) is
    // skipped: the first time this process meets it, why is added to `skipped`.
    std::optional<ReportLayout> ChooseFor(const std::string& reportPath, const std::string& name,
                                          std::vector<std::string>* skipped = nullptr) const;

    // The file of the layout named `name`. Throws Failure when the name is no plain
    // file name (it must not reach outside the folder).
    std::string PathOf(const std::string& name) const;

    // What is wrong with the files of the folder, one message per file that cannot be
    // read or holds a wrong value; none when every layout is sound.
    std::vector<std::string> Problems() const;
    // The names of the layouts there, in name order (without ".ini").
    std::vector<std::string> Names() const;
    // Writes `layout` as the layout `name`, replacing one of that name; the folder is
    // made when missing. Returns the file's path. Throws Failure.
    std::string Save(const std::string& name, const ReportLayout& layout) const;

    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
};

// What a conversion found in the cells it wrote; each empty when there was nothing.
struct CellFindings {
    // Cells of a layout's number columns that are no numbers: an error of the conversion.
    std::string problems;
    // Cells kept as text for their decimal separator: a warning.
    std::string warnings;
    // Text formats write numbers and dates in plain form (the setting or the switch;
    // a layout's key decides over it).
    bool plainNumbers = false;
    // How columns are found (the setting or the option; a layout's key decides over it).
    ColumnDetection detection = ColumnDetection::Auto;
    // The run puts the destination on disk at its end (none: before returning).
    FolderSync* syncLater = nullptr;
    // The code page the report is read in ("--encoding"), over the layout's; empty: the
    // layout's, or as the report's bytes tell.
    std::string encoding;
    // Warnings about files of the layouts folder that could not be read and were
    // skipped, each said once per process.
    std::vector<std::string> skippedLayouts;
    // The conversion failed for what the report holds (empty, no text, beyond the
    // format's limits): trying again gives the same answer.
    bool refusedForTheReport = false;
};

// ConvertSourceFile under the layout the report follows: the one named `layoutName`,
// else the one whose mask matches `reportPath` (the name the user knows the report by;
// a report from a pipe has none). Returns the error text, empty when the destination
// was written; `findings` then says what it found in the cells.
std::string ConvertFollowingLayout(const ReportLayouts& layouts, const std::string& layoutName,
                                   const std::string& reportPath, const std::string& source,
                                   const std::string& destination,
                                   const std::string& formatCodeText,
                                   const RegionalSettings& regional, CellFindings& findings);

}  // namespace colvanta
