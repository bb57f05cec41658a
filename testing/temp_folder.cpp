/*
 * Files, folders and commands for tests. Helpers that cannot do their work throw, which fails the
 * test at that point, whereas a command's own failure is reported only through its exit status.
 * The destructor of TempFolder ignores errors instead, because it must not throw.
 */
#include "testing/temp_folder.h"

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace colvanta::testing {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "colvanta-test-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen name over the six X's in place, so path_ is
    // taken from pattern only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken away its own rights to the folder, and without them the contents could
    // not be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well, since writing to a stream that did not open leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string RunCommand(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Reached only after the output has been read to its end, so the command is not cut off while
    // still writing.
    const int rc = pclose(pipe);
    // A command that exits with 3 gives 3, and one ended by a signal gives -1. A command the shell
    // cannot find gives the shell's 127, not an exception.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

std::string SourceDir() {
    const char* dir = std::getenv("COLVANTA_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string ReadXlsxWithOpenpyxl(const std::string& workbook, bool formats, int* status) {
    // The single quotes keep a path with spaces as one argument.
    return RunCommand("/usr/bin/python3 '" + SourceDir() + "/engine/testdata/read_xlsx.py' '" +
                          workbook + "'" + (formats ? " --formats" : ""),
                      status);
}

}  // namespace colvanta::testing
