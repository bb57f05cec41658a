#pragma once

#include <memory>
#include <string>

namespace colvanta {

// "set.ini": one section, "Merovask\Colvanta". Several copies of the program share it
// (the window, the service, command-line runs), so a write changes one key in the file
// as it is at that moment, under a lock, and never writes back what this copy read:
// a choice made meanwhile in another copy stays. Booleans are written "1"/"0" and read as
// integers compared with 0; integers are decimal or "0x" hexadecimal; anything else reads
// as the default. Written through a temporary file, so a failed write never leaves half a
// file; a damaged file (NUL bytes after a crash) is read as far as it can be.
class SettingsStore {
  public:
    SettingsStore();
    ~SettingsStore();
    static constexpr const char* kSection = "Merovask\\Colvanta";

    // Reads the file; a missing one is an empty store.
    void Open(const std::string& path);
    bool IsOpen() const { return !path_.empty(); }
    bool SectionExists() const;
    bool HasKey(const char* key) const;

    bool ReadBool(const char* key, bool fallback) const;
    long ReadInteger(const char* key, long fallback) const;
    std::string ReadText(const char* key, const std::string& fallback) const;

    // Each writes its key into the file at once; Failure("Unable to write to %s") when
    // it cannot.
    void WriteBool(const char* key, bool value);
    void WriteInteger(const char* key, long value);
    void WriteText(const char* key, const std::string& value);
    // Writes the key only when the file does not hold it (a first start, or a key
    // deleted by hand); another copy may have written it meanwhile.
    void WriteTextIfMissing(const char* key, const std::string& value);
    void WriteBoolIfMissing(const char* key, bool value) {
        WriteTextIfMissing(key, value ? "1" : "0");
    }

    const std::string& path() const { return path_; }

  private:
    void Write(const char* key, const std::string& value, bool onlyIfMissing);

    struct Ini;
    std::unique_ptr<Ini> ini_;
    std::string path_;
};

}  // namespace colvanta
