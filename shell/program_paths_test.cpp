#include "shell/program_paths.h"

#include "testing/temp_folder.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

// Where settings, logs and resources go for an executable in a build tree, an installed
// one (even when its folder is writable, as for root) and with COLVANTA_HOME.
TEST(ProgramPaths, BuildTreeInstalledProgramAndHomeFolder) {
    testing::TempFolder root;
    for (const char* folder : {"build/locale", "usr/bin", "usr/share/colvanta", "home"})
        std::filesystem::create_directories(root / folder);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    unsetenv("COLVANTA_HOME");

    const ProgramPaths build = ProgramPaths::ResolveFor(root / "build/colvanta");
    EXPECT_EQ(build.settingsFolder, root / "build/");
    EXPECT_EQ(build.logFolder, root / "build/");
    EXPECT_EQ(build.resourceFolder, root / "build/");

    const ProgramPaths installed = ProgramPaths::ResolveFor(root / "usr/bin/colvanta");
    EXPECT_EQ(installed.settingsFolder, root / "config/colvanta/");
    EXPECT_EQ(installed.logFolder, root / "state/colvanta/");
    EXPECT_EQ(installed.resourceFolder, root / "usr/bin/../share/colvanta/");
    EXPECT_TRUE(std::filesystem::is_directory(root / "state/colvanta"));

    setenv("COLVANTA_HOME", (root / "home").c_str(), 1);
    const ProgramPaths home = ProgramPaths::ResolveFor(root / "usr/bin/colvanta");
    EXPECT_EQ(home.settingsFolder, root / "home/");
    EXPECT_EQ(home.resourceFolder, root / "usr/bin/../share/colvanta/");
    for (const char* name : {"COLVANTA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) unsetenv(name);
}

}  // namespace
}  // namespace colvanta
