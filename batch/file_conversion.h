#pragma once

#include "batch/batch_environment.h"
#include "common/folder_sync.h"

#include <functional>
#include <string>

namespace colvanta {

// One file to convert: the report follows the layout named `layout`, or the one whose
// mask matches it, and is read in `encoding` when one is named.
struct FileConversion {
    std::string source;
    std::string destination;
    std::string formatCodeText;
    std::string layout = {};
    std::string encoding = {};
    // What the log calls them, where not their paths ("standard input").
    std::string shownSource = {};
    std::string shownDestination = {};
    // A layout is chosen by the source's name; a report from standard input has none.
    bool chosenByName = true;
};

// How the run a conversion belongs to takes part in it.
struct ConversionInRun {
    // Where a run of many files puts off putting its outputs on disk; none: each before
    // the conversion returns.
    FolderSync* syncLater = nullptr;
    // A run of the list waits for a writer that opened the source before it deletes it
    // (ending the wait at its stop); a watch never waits, and converts what the writer
    // leaves.
    bool waitForWriterBeforeDeleting = false;
    // Runs once the destination is written, before the result line: what keeps the
    // conversion from being a success (standard output is copied from the destination),
    // empty when nothing does.
    std::function<std::string()> deliver = {};
};

// What came of it.
struct ConversionOutcome {
    ConversionResult result = ConversionResult::Failed;
    bool written = false;  // the destination holds the conversion
    // Why it failed, or what the layout promised that does not hold; empty otherwise.
    std::string failure;
};

// Converting one file, for the manual run, the command line and the watch alike: the
// layout it follows, the conversion, its log line, the source deleted after it when
// asked for. Cells of a layout's number columns that are no numbers make the log line an
// error, and the source is then kept. A source is deleted only while it is still the
// file that was converted, and no other program writes it.
ConversionOutcome ConvertAndReport(const BatchEnvironment& env, const FileConversion& file,
                                   const ConversionInRun& run = {});

}  // namespace colvanta
