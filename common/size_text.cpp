/*
 * Turns a byte count and a number of seconds into short display text. Both functions keep no state
 * and format into a local 32-byte buffer that is copied into the returned string.
 */
#include "common/size_text.h"

#include <cinttypes>
#include <cstdio>

namespace colvanta {

std::string SizeText(std::uint64_t bytes) {
    struct Unit {
        double scale;
        const char* format;
    };
    static const Unit kUnits[] = {
        {1e3, "%.1f kB"}, {1e6, "%.1f MB"}, {1e9, "%.1f GB"}, {1e12, "%.1f TB"}};
    char text[32];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%" PRIu64 " B", bytes);
        return text;
    }
    const auto value = static_cast<double>(bytes);
    const Unit* unit = &kUnits[0];
    // A unit is left when its value would read 1000.0 or more (999,960 B is "1.0 MB").
    for (const Unit& next : kUnits) {
        // The TB entry accepts whatever is left, so the loop ends with a match for every count.
        if (value < next.scale * 999.95 || &next == &kUnits[3]) {
            unit = &next;
            break;
        }
    }
    std::snprintf(text, sizeof text, unit->format, value / unit->scale);
    return text;
}

std::string DurationText(double seconds) {
    // Rounding comes before the split, so the seconds part never reads 60: 59.6 becomes 60 and
    // prints as "1:00".
    const auto whole = static_cast<long>(seconds < 0 ? 0 : seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace colvanta
