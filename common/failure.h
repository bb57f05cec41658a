#pragma once

#include <stdexcept>
#include <string>

namespace colvanta {

// An unexpected failure carrying a message meant for the log; the step that owns the
// operation turns it into its error text.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// A refusal that follows from what the report holds (no text, beyond a format's limits):
// converting the same report again gives the same answer.
class ReportRefused : public Failure {
  public:
    using Failure::Failure;
};

}  // namespace colvanta
