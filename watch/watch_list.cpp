#include "watch/watch_list.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/text_between.h"
#include "common/translate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace colvanta {
namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A count as the file writes it; false for anything that is not a whole int.
bool ParseCount(const std::string& text, long& count) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    count = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && count >= INT_MIN && count <= INT_MAX;
}

}  // namespace

std::string WatchList::DisplayStatus(const std::string& status) {
    const std::size_t space = status.find(' ');
    const std::string word = status.substr(0, space);
    return Translate(word) + (space == std::string::npos ? "" : status.substr(space));
}

std::string WatchList::YesText() {
    return N_("Yes");
}

std::string WatchList::NoText() {
    return N_("No");
}

std::string WatchList::IdleText() {
    return N_("idle");
}

std::string WatchList::FilterColumnOf(const std::string& filter, const std::string& excludeWords) {
    return excludeWords.empty() ? filter : "<-" + excludeWords + "->" + filter;
}

std::string WatchList::FileFilterOf(const std::string& column) {
    return TextBetween(column, "->", "", false);
}

std::string WatchList::ExcludeWordsOf(const std::string& column) {
    return TextBetween(column, "<-", "->", true);
}

WatchEntry& WatchList::AddWatchEntry(bool checked, const std::string& sourcePath,
                                     const std::string& rule, const std::string& filter,
                                     const std::string& excludeWords,
                                     const std::string& subFolderText,
                                     const std::string& formatName) {
    auto entry = std::make_unique<WatchEntry>();
    entry->Checked = checked;
    entry->SourcePath = sourcePath;
    entry->DestinationRule = rule;
    entry->FilterColumn = FilterColumnOf(filter, excludeWords);
    entry->SubFolderText = subFolderText == YesText() ? YesText() : NoText();
    entry->FormatName = formatName;
    entry->Status = IdleText();
    entry->Id = nextId_++;
    for (WatchEntry* selected : selected_) selected->Selected = false;
    selected_.assign(1, entry.get());
    entry->Selected = true;
    entries_.push_back(std::move(entry));
    focused_ = static_cast<int>(entries_.size()) - 1;
    return *entries_.back();
}

void WatchList::SetWatchEntry(WatchEntry& entry, bool checked, const std::string& sourcePath,
                              const std::string& rule, const std::string& filter,
                              const std::string& excludeWords, const std::string& subFolderText,
                              const std::string& formatName) {
    entry.Checked = checked;
    entry.SourcePath = sourcePath;
    entry.DestinationRule = rule;
    entry.FilterColumn = FilterColumnOf(filter, excludeWords);
    entry.SubFolderText = subFolderText;
    entry.Status = IdleText();
    entry.FormatName = formatName;
}

std::string& WatchList::Column(WatchEntry& entry, int position) {
    switch (position) {
        case 0:
            return entry.DestinationRule;
        case 1:
            return entry.FilterColumn;
        case 2:
            return entry.SubFolderText;
        case 3:
            return entry.FormatName;
        case 4:
            return entry.Status;
        default:
            throw Failure("No watch list column " + std::to_string(position));
    }
}

void WatchList::Remove(std::size_t i) {
    WatchEntry* entry = entries_.at(i).get();
    selected_.erase(std::remove(selected_.begin(), selected_.end(), entry), selected_.end());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    if (focused_ >= static_cast<int>(entries_.size()))
        focused_ = static_cast<int>(entries_.size()) - 1;
}

void WatchList::SetSelected(std::size_t i, bool on) {
    WatchEntry* entry = entries_.at(i).get();
    if (entry->Selected == on) return;
    entry->Selected = on;
    if (on) {
        selected_.push_back(entry);
    } else {
        selected_.erase(std::remove(selected_.begin(), selected_.end(), entry), selected_.end());
    }
}

bool WatchList::Contains(const WatchEntry* entry) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [entry](const std::unique_ptr<WatchEntry>& e) { return e.get() == entry; });
}

WatchEntry* WatchList::FindById(std::uint64_t id) {
    for (const auto& entry : entries_) {
        if (entry->Id == id) return entry.get();
    }
    return nullptr;
}

void WatchList::LoadWatchList(const std::string& path) {
    std::vector<std::string> lines = ReadLines(path);
    if (lines.empty()) return;
    const std::string header = LowerCaseAscii(lines[0]);
    long count = 0;
    if (header.rfind("record count2=", 0) == 0) {
        if (!ParseCount(lines[0].substr(14), count)) return;
    } else if (header.rfind("record count=", 0) == 0) {
        if (!ParseCount(lines[0].substr(13), count)) return;
    } else {
        count = static_cast<long>(lines.size() / 4);  // the oldest layout has no header
        lines.insert(lines.begin(), std::string());
    }
    if (count <= 0) return;
    // A count beyond the lines there are would only add empty entries (and a count
    // of 2^31 would exhaust memory): each entry needs at least one line of the file.
    count = std::min<long>(count, static_cast<long>(lines.size()) - 1);
    if (count <= 0) return;
    // Older layouts stored fewer lines per record: each group of `per` lines gets empty
    // lines up to six, so that missing trailing fields read as empty.
    const long per = std::min<long>((static_cast<long>(lines.size()) - 1) / count, 6);
    std::vector<std::string> records;  // six lines per record
    records.reserve(static_cast<std::size_t>(count) * 6);
    for (long k = 0; k < count; ++k) {
        for (long field = 0; field < 6; ++field) {
            const long line = 1 + k * per + field;
            const bool inRecord = field < per;
            records.push_back(inRecord && line < static_cast<long>(lines.size())
                                  ? lines[static_cast<std::size_t>(line)]
                                  : std::string());
        }
    }
    for (long k = 0; k < count; ++k) {
        const std::string* r = &records[static_cast<std::size_t>(k) * 6];
        AddWatchEntry(r[0] == "1", r[1], r[2], FileFilterOf(r[3]), ExcludeWordsOf(r[3]), r[4],
                      r[5]);
    }
}

bool WatchList::SaveWatchList(const std::string& path) const {
    std::string text = "record count2=" + std::to_string(entries_.size()) + "\r\n";
    for (const auto& entry : entries_) {
        text += std::string(entry->Checked ? "1" : "0") + "\r\n" + entry->SourcePath + "\r\n" +
                entry->DestinationRule + "\r\n" + entry->FilterColumn + "\r\n" +
                entry->SubFolderText + "\r\n" + entry->FormatName + "\r\n";
    }
    try {
        // Written whole beside the old list and renamed over it: a crash or a full disk
        // never leaves half a list.
        ReplacementFile file(path);
        file.Write(text);
        file.Commit();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace colvanta
