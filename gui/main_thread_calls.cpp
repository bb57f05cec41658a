/*
 * Wraps four setting readers of a `BatchEnvironment` so that a run on any thread gets their values
 * through `OnMainThread`.
 */
#include "gui/main_thread_calls.h"

namespace colvanta {
namespace {

template <class Result>
void ReadOnMainThread(std::function<Result()>& setting) {
    // The old reader moves into the new one; capturing `setting` by reference would make it call
    // itself.
    setting = [read = std::move(setting)] { return OnMainThread(read); };
}

}  // namespace

void ReadSettingsOnMainThread(BatchEnvironment& env) {
    ReadOnMainThread(env.format);
    ReadOnMainThread(env.deleteSourceAfterConversion);
    ReadOnMainThread(env.plainNumbers);
    ReadOnMainThread(env.detection);
}

}  // namespace colvanta
