#pragma once

#include "batch/manual_batch.h"
#include "common/conversion_log.h"
#include "common/user_interface.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace colvanta {

// Carries out `call` on the window's thread and gives its result: at once when called
// there; from another thread, the caller waits while the window's event loop does it.
// What it throws is thrown to the caller.
template <class Call>
auto OnMainThread(Call&& call) -> decltype(call()) {
    using Result = decltype(call());
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return call();
    std::exception_ptr thrown;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                try {
                    call();
                } catch (...) {
                    thrown = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (thrown) std::rethrow_exception(thrown);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                try {
                    result.emplace(call());
                } catch (...) {
                    thrown = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (thrown) std::rethrow_exception(thrown);
        return std::move(*result);
    }
}

// The interface a run on another thread talks to: each call is carried out by `window`
// on the window's thread while the run waits, so widgets are touched only there, answers
// come back, and what a person does in between (a stop click) is known before it goes on.
class MainThreadUi : public UserInterface {
  public:
    explicit MainThreadUi(UserInterface& window) : window_(window) {}

    void ShowMessage(std::string_view text, MessageKind kind) override {
        OnMainThread([&] { window_.ShowMessage(text, kind); });
    }
    bool AskQuestion(std::string_view text) override {
        return OnMainThread([&] { return window_.AskQuestion(text); });
    }
    void SetStatusText(std::string_view text) override {
        OnMainThread([&] { window_.SetStatusText(text); });
    }
    void SetProgress(long position, long maximum) override {
        OnMainThread([&] { window_.SetProgress(position, maximum); });
    }
    bool WantsRunPlan() const override { return window_.WantsRunPlan(); }
    void RunPlanned(long files, std::uint64_t bytes) override {
        OnMainThread([&] { window_.RunPlanned(files, bytes); });
    }
    void FileStarted(std::string_view path, std::uint64_t bytes) override {
        OnMainThread([&] { window_.FileStarted(path, bytes); });
    }
    void FileFinished() override {
        OnMainThread([&] { window_.FileFinished(); });
    }

  private:
    UserInterface& window_;
};

// The log as a run on another thread writes it: on the window's thread, where its lines
// are shown and where the watches and the menus write it too.
class MainThreadLog : public ConversionLog {
  public:
    explicit MainThreadLog(ConversionLog& log) : log_(log) {}

    void AddResultLog(const std::string& line) override {
        OnMainThread([&] { log_.AddResultLog(line); });
    }
    void AddErrorLog(const std::string& message) override {
        OnMainThread([&] { log_.AddErrorLog(message); });
    }
    void AddWarningLog(const std::string& message) override {
        OnMainThread([&] { log_.AddWarningLog(message); });
    }
    void ClearErrors() override {
        OnMainThread([&] { log_.ClearErrors(); });
    }
    bool HasErrors() const override {
        return OnMainThread([&] { return log_.HasErrors(); });
    }
    void SaveLogs() override {
        OnMainThread([&] { log_.SaveLogs(); });
    }

  private:
    ConversionLog& log_;
};

// Makes a run on another thread read its settings on the window's thread, where the
// menus change them between its files.
void ReadSettingsOnMainThread(BatchEnvironment& env);

}  // namespace colvanta
