// Converts one file with the conversion entry, as the program does:
//   convert_file <source> <destination> <format code> [layout file]
// PLAIN_NUMBERS=1 in the environment writes plain numbers into text formats.
#include "common/failure.h"
#include "common/regional_settings.h"
#include "engine/convert_source_file.h"
#include "engine/report_layout.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: convert_file <source> <destination> <format code> [layout file]\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    const auto regional = colvanta::RegionalSettings::FromEnvironment();
    std::optional<colvanta::ReportLayout> layout;
    try {
        if (argc == 5) layout = colvanta::ReadReportLayout(argv[4]);
    } catch (const colvanta::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    colvanta::LayoutUse use{layout ? &*layout : nullptr};
    const char* plain = std::getenv("PLAIN_NUMBERS");
    use.plainNumbers = plain && std::string(plain) == "1";
    const std::string error =
        colvanta::ConvertSourceFile(argv[1], argv[2], argv[3], regional, &use);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
