// Converts one file with the conversion entry, as the program does:
//   convert_file <source> <destination> <format code>
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/convert_source_file.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: convert_file <source> <destination> <format code>\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    colvanta::SilentUserInterface ui;
    const auto regional = colvanta::RegionalSettings::FromEnvironment();
    const std::string error =
        colvanta::ConvertSourceFile(argv[1], argv[2], argv[3], "", ui, regional);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
