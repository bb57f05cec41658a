/*
 * Turns one batch of raw file events into the changes a watch reports, in a single pass and a
 * closing sweep. Every event ends in the local `report`, which drops repeats, writes to new
 * arrivals and names the filter refuses. The first half of a move waits under its cookie for the
 * second. All state lives within one call, so a move whose halves fall into two batches becomes a
 * removal and an addition.
 */
#include "watch/change_rules.h"

#include "batch/wildcard_mask.h"
#include "common/path_helpers.h"

#include <map>
#include <unordered_set>

namespace colvanta {
namespace {
// Indexed by the value of a `FileOperation`, so the order here must follow that enumeration. The
// words serve only as part of the keys for repeats.
constexpr const char* kOperationNames[] = {"Added", "Removed", "Modified", "Renamed"};
}  // namespace

bool PassesFileFilter(const std::string& name, const std::string& filters) {
    // Tells a filter without masks, which passes everything, from one whose masks all failed.
    bool anyMask = false;
    for (const std::string& mask : SplitWordList(filters, false)) {
        anyMask = true;
        if (MatchesFileMask(ExtractFileName(name), mask)) return true;
    }
    return !anyMask;
}

std::vector<FileChange> InterpretChanges(const std::vector<RawChange>& raw,
                                         const std::string& filters) {
    std::vector<FileChange> changes;
    std::unordered_set<std::string> keys;
    std::string oldName;  // keeps its value for the rest of the batch
    std::map<std::uint32_t, std::string> movedFrom;
    std::unordered_set<std::string> arrived;  // added or renamed in this batch
    auto report = [&](FileOperation operation, const std::string& name) {
        // Names byte for byte, as Linux tells them: a.prn and A.PRN are two files.
        const std::string key =
            std::string(kOperationNames[static_cast<int>(operation)]) + "/" + name + "/" + oldName;
        // The key includes `oldName`: a write to b.prn is "Modified/b.prn/" before a rename from
        // a.tmp and "Modified/b.prn/a.tmp" after it, so it is reported once on each side.
        if (!keys.insert(key).second) return;
        // Writing a file that just arrived is part of its arrival.
        if (operation == FileOperation::Added || operation == FileOperation::Renamed)
            arrived.insert(name);
        if (operation == FileOperation::Modified && arrived.count(name)) return;
        if (!PassesFileFilter(name, filters)) return;
        changes.push_back({operation, name, oldName});
    };
    for (const RawChange& change : raw) {
        switch (change.kind) {
            case RawKind::Added:
                report(FileOperation::Added, change.name);
                break;
            case RawKind::Removed:
                report(FileOperation::Removed, change.name);
                break;
            case RawKind::Modified:
                report(FileOperation::Modified, change.name);
                break;
            case RawKind::MovedFrom:
                movedFrom[change.cookie] = change.name;
                break;
            case RawKind::MovedTo: {
                const auto from = movedFrom.find(change.cookie);
                if (from == movedFrom.end()) {
                    report(FileOperation::Added, change.name);  // moved in from elsewhere
                } else {
                    // Set before `report`, which reads it for both the key and the result.
                    oldName = from->second;
                    // Without this the sweep at the end would report the old name as removed too.
                    movedFrom.erase(from);
                    report(FileOperation::Renamed, change.name);
                }
                break;
            }
        }
    }
    for (const auto& [cookie, name] : movedFrom) report(FileOperation::Removed, name);  // moved out
    return changes;
}

}  // namespace colvanta
