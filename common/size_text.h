#pragma once

#include <cstdint>
#include <string>

namespace colvanta {

// "870 B", "12.5 kB", "3.4 MB", "1.2 GB": decimal units, as file managers show them.
std::string SizeText(std::uint64_t bytes);

// "0:42", "12:05", "1:02:09": a time left, rounded to the second.
std::string DurationText(double seconds);

}  // namespace colvanta
