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

}  // namespace colvanta::testing
