/*
 * Searches one folder or a whole sub-tree and hands each path that matches a mask and holds no
 * exclude word to a callback. Execute prepares the exclude words, then calls SearchFolder directly
 * or through SearchTree, which works off a queue of folders and calls SearchFolder for each. Both
 * take sorted listings from Enumerate, so a tree search lists a folder twice: once for its
 * sub-folders, once for its files. PathLess orders both the listings and the queue.
 */
#include "batch/file_search.h"

#include "batch/wildcard_mask.h"
#include "common/path_helpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

namespace colvanta {

// Device and inode are those of a link's target, so two paths to one folder carry the same pair.
struct FileSearch::Entry {
    std::string name;
    bool isFolder = false;
    dev_t device = 0;
    ino_t inode = 0;
};

namespace {

// An empty word is skipped because find would locate it at position 0 of any text and so exclude
// everything.
bool ContainsAnyWord(const std::string& lowerText, const std::vector<std::string>& lowerWords) {
    return std::any_of(lowerWords.begin(), lowerWords.end(), [&](const std::string& word) {
        return !word.empty() && lowerText.find(word) != std::string::npos;
    });
}

std::vector<std::string> LowerWordList(const std::string& text) {
    return SplitWordList(LowerCaseAscii(text), false);
}

unsigned char FoldAscii(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Bytes compare as unsigned, so non-ASCII bytes sort after ASCII ones; a name that is a prefix of
// the other comes first.
int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldAscii(a[i]);
        const unsigned char y = FoldAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Comparing name by name keeps a sub-tree together: "a/z" comes before "a-2", although "-" is a
// lower byte than "/".
bool PathLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t ai = std::min(a.find('/', i), a.size());
        const std::size_t bj = std::min(b.find('/', j), b.size());
        const int order = CompareNoCase(std::string_view(a).substr(i, ai - i),
                                        std::string_view(b).substr(j, bj - j));
        if (order != 0) return order < 0;
        i = ai + 1;
        j = bj + 1;
    }
    if ((i >= a.size()) != (j >= b.size())) return i >= a.size();  // a folder before its contents
    return a < b;
}

std::vector<FileSearch::Entry> FileSearch::Enumerate(const std::string& folder, bool withFolders,
                                                     bool report) const {
    std::vector<Entry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        // The folder searched is missing: the caller says so. One below it that went
        // away since it was seen held nothing left to find.
        if (report && Unreadable && errno != ENOENT) Unreadable(folder, std::strerror(errno));
        return entries;
    }
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        const std::string path = folder + name;
        // When a link's target cannot be reached, lstat describes the link itself, which is then
        // listed as a file.
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
            if (report && Unreadable && errno != ENOENT) Unreadable(path, std::strerror(errno));
            continue;
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        if (isFolder && !withFolders) continue;
        entries.push_back({name, isFolder, st.st_dev, st.st_ino});
    }
    closedir(dir);
    // The kernel returns names in no useful order; the search takes them by name.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return PathLess(a.name, b.name); });
    return entries;
}

void FileSearch::Execute() {
    excludeWords_ = LowerWordList(ExcludeWords);
    FileCount = 0;
    if (!Directory.empty()) {
        if (Recurse) {
            SearchTree(Directory);
        } else {
            SearchFolder(Directory);
        }
    }
    excludeWords_.clear();
}

void FileSearch::SearchFolder(const std::string& directory) {
    const std::string folder = WithTrailingSlash(directory);
    // In a tree search SearchTree has already listed this folder and reported any failure, so
    // reporting here would repeat it. The listing is complete before Finding runs, so files the
    // callback creates in this folder are not found.
    const std::vector<Entry> entries = Enumerate(folder, false, !Recurse);
    for (const std::string& mask : SplitWordList(Filter, true)) {
        if (mask.empty()) continue;
        for (const Entry& entry : entries) {
            if (!MatchesFileMask(entry.name, mask)) continue;
            const std::string path = folder + entry.name;
            // The whole path is tested, so a word within Directory itself excludes every file.
            if (ContainsAnyWord(LowerCaseAscii(path), excludeWords_)) continue;
            if (Finding) Finding(path);
            ++FileCount;
        }
    }
}

void FileSearch::SearchTree(const std::string& root) {
    std::deque<std::string> pending{WithTrailingSlash(root)};
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat st {};
    // Marks the root as seen, so a link back to it is not followed.
    if (stat(root.c_str(), &st) == 0) seen.emplace(st.st_dev, st.st_ino);
    while (!pending.empty()) {
        const std::string folder = WithTrailingSlash(pending.front());
        pending.pop_front();
        std::size_t inserted = 0;
        for (const Entry& entry : Enumerate(folder, true, true)) {
            if (entry.isFolder) {
                // The added slashes let "/old/" match a folder named old but not golden. An
                // excluded path leaves its target unmarked, so another path can still reach it.
                const bool excluded =
                    ContainsAnyWord(LowerCaseAscii("/" + folder + entry.name + "/"), excludeWords_);
                // Each folder once, however many links lead to it.
                if (!excluded && seen.emplace(entry.device, entry.inode).second) {
                    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(inserted++),
                                   folder + entry.name);
                }
            }
        }
        SearchFolder(folder);
        // Sorting puts new sub-folders ahead of their parent's waiting siblings, which makes the
        // walk depth first.
        std::sort(pending.begin(), pending.end(), &PathLess);
    }
}

}  // namespace colvanta
