/*
 * Keeps a copy of the settings in memory, which answers the reads, and puts each written key into
 * the file at once. Write changes the copy, then takes a lock, loads the file afresh into a second
 * ini, sets the one key there and replaces the file with the result. Reads therefore do not show
 * what another process wrote after Open, except for a key that WriteTextIfMissing finds already
 * there. Until Open has set path_, writes stay in memory.
 */
#include "shell/settings_store.h"

#include "common/failure.h"
#include "common/folder_lock.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "common/whole_number.h"

// The file is kept in its bytes: no character set conversion.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace colvanta {

struct SettingsStore::Ini {
    // The three flags switch off UTF-8, several values per key and multi-line values; when a key
    // is repeated, the last value counts.
    CSimpleIniA file{false, false, false};
};

namespace {

// Reads the file as it is now into `ini`. NUL bytes (a crash can leave a block of them)
// end nothing: they read as line breaks, so the keys before and after them still count.
void LoadInto(CSimpleIniA& ini, const std::string& path) {
    // Clears what an earlier load left, so that a missing file gives an empty store.
    ini.Reset();
    ini.SetSpaces(false);  // key=value, as the file has always been written
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    std::replace(text.begin(), text.end(), '\0', '\n');
    ini.LoadData(text.data(), text.size());
}

// Reads "12", "-1" or "0x1F"; nothing else.
std::optional<long> ParseSettingsInteger(std::string_view text) {
    // "0x1F" is parsed as "1F" in base 16, giving 31. A bare "0x" is too short for this and goes
    // to the decimal parser.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return hex ? ParseWholeNumber<long>(text.substr(2), 16) : ParseWholeNumber<long>(text);
}

}  // namespace

SettingsStore::SettingsStore() : ini_(std::make_unique<Ini>()) {}
// Defined here because unique_ptr can delete Ini only where the type is complete.
SettingsStore::~SettingsStore() = default;

void SettingsStore::Open(const std::string& path) {
    path_ = path;
    LoadInto(ini_->file, path);
}

bool SettingsStore::SectionExists() const {
    // The size is -1 for a missing section and 0 for one without keys; both count as absent.
    return ini_->file.GetSectionSize(kSection) > 0;
}

bool SettingsStore::HasKey(const char* key) const {
    return ini_->file.GetValue(kSection, key, nullptr) != nullptr;
}

bool SettingsStore::ReadBool(const char* key, bool fallback) const {
    const std::optional<long> value = ParseSettingsInteger(ReadText(key, ""));
    return value ? *value != 0 : fallback;
}

long SettingsStore::ReadInteger(const char* key, long fallback) const {
    return ParseSettingsInteger(ReadText(key, "")).value_or(fallback);
}

std::string SettingsStore::ReadText(const char* key, const std::string& fallback) const {
    const char* value = ini_->file.GetValue(kSection, key, nullptr);
    return value ? std::string(value) : fallback;
}

void SettingsStore::WriteBool(const char* key, bool value) {
    WriteText(key, value ? "1" : "0");
}

void SettingsStore::WriteInteger(const char* key, long value) {
    WriteText(key, std::to_string(value));
}

void SettingsStore::WriteText(const char* key, const std::string& value) {
    Write(key, value, false);
}

void SettingsStore::WriteTextIfMissing(const char* key, const std::string& value) {
    Write(key, value, true);
}

void SettingsStore::Write(const char* key, const std::string& value, bool onlyIfMissing) {
    // Memory changes first, so the choice holds for this run even when the file cannot be written
    // and Failure is thrown.
    ini_->file.SetValue(kSection, key, value.c_str());
    if (path_.empty()) return;
    // Held from the reading to the replacement; otherwise a key written by another copy in between
    // would be lost.
    const FolderLock lock(path_);
    CSimpleIniA now(false, false, false);
    LoadInto(now, path_);
    if (const char* theirs = now.GetValue(kSection, key, nullptr); theirs && onlyIfMissing) {
        // The value found in the file replaces the one just set in memory, and the file is left
        // untouched.
        ini_->file.SetValue(kSection, key, theirs);
        return;
    }
    now.SetValue(kSection, key, value.c_str());
    std::string text;
    try {
        // A negative result from Save and a Failure from the replacement file both end in the
        // throw below, so callers see one message for either.
        if (now.Save(text) >= 0) {
            ReplacementFile file(path_);
            file.Write(text);
            file.Commit();
            return;
        }
    } catch (const Failure&) {
    }
    throw Failure(FormatTranslated("Unable to write to %s", path_));
}

}  // namespace colvanta
