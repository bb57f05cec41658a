#pragma once

#include <locale.h>

namespace colvanta {

// The C locale on the calling thread while it lives: for libraries that write numbers
// with printf into files, where a user's decimal comma must never reach.
class ThreadCLocale {
  public:
    ThreadCLocale() : c_(newlocale(LC_ALL_MASK, "C", nullptr)) {
        if (c_) previous_ = uselocale(c_);
    }
    ~ThreadCLocale() {
        if (!c_) return;
        uselocale(previous_);
        freelocale(c_);
    }
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

  private:
    locale_t c_;
    locale_t previous_ = nullptr;
};

}  // namespace colvanta
