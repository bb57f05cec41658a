#include "shell/settings_store.h"

#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"

// The file is kept in its bytes: no character set conversion.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdlib>

namespace colvanta {

struct SettingsStore::Ini {
    CSimpleIniA file{false, false, false};
};

SettingsStore::SettingsStore() : ini_(std::make_unique<Ini>()) {}
SettingsStore::~SettingsStore() = default;

bool ParseSettingsInteger(const std::string& text, long& value) {
    if (text.empty()) return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || end == text.c_str() + (hex ? 2 : 0) || *end != '\0') return false;
    value = parsed;
    return true;
}

void SettingsStore::Open(const std::string& path) {
    path_ = path;
    ini_->file.Reset();
    ini_->file.SetSpaces(false);  // key=value, as the file has always been written
    ini_->file.LoadFile(path.c_str());
}

bool SettingsStore::SectionExists() const {
    return ini_->file.GetSectionSize(kSection) > 0;
}

bool SettingsStore::HasKey(const char* key) const {
    return ini_->file.GetValue(kSection, key, nullptr) != nullptr;
}

bool SettingsStore::ReadBool(const char* key, bool fallback) const {
    long value = 0;
    if (!ParseSettingsInteger(ReadText(key, ""), value)) return fallback;
    return value != 0;
}

long SettingsStore::ReadInteger(const char* key, long fallback) const {
    long value = 0;
    return ParseSettingsInteger(ReadText(key, ""), value) ? value : fallback;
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
    ini_->file.SetValue(kSection, key, value.c_str());
    Flush();
}

void SettingsStore::Flush() {
    if (path_.empty()) return;
    std::string text;
    try {
        if (ini_->file.Save(text) < 0) throw Failure("");
        ReplacementFile file(path_);
        file.Write(text);
        file.Commit();
    } catch (const Failure&) {
        throw Failure(FormatTranslated("Unable to write to %s", path_));
    }
}

}  // namespace colvanta
