#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace colvanta::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The absolute path of `name` inside the folder.
    std::string operator/(std::string_view name) const;
    // The names in the folder, sorted, hidden ones included.
    std::vector<std::string> Names() const;

  private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// Runs a shell command and returns its standard output; the exit status goes to `status`.
std::string RunCommand(const std::string& command, int* status = nullptr);

// The source tree (COLVANTA_SOURCE_DIR, which CMake sets for every test; "." without it).
std::string SourceDir();

// An .xlsx's first sheet as openpyxl reads it (engine/testdata/read_xlsx.py): its name,
// then a line per non-empty cell, "row column type value" (0-based), with `formats` a
// number's format after its value. The script's exit status goes to `status`.
std::string ReadXlsxWithOpenpyxl(const std::string& workbook, bool formats, int* status);

}  // namespace colvanta::testing
