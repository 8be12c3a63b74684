// A machine for the diagnostics collection, scripted step by step: each
// asynchronous source answers its value after a delay, or fails. Every call
// is counted until it ends, so that a test can wait for the checks that went
// on after their time-outs before it ends.
#pragma once

#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include <QCoro/QCoroTimer>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace tovra::pages::settings;

namespace tovra::test {

template <class T>
struct Scripted {
    T value{};
    std::chrono::milliseconds delay{0};
    bool fails = false;
};

class FakeMachine : public pages::settings::WindowsDiagnosticsSources {
public:
    QDateTime clock;
    QString version = QStringLiteral("1.4.2");
    QString os = QStringLiteral("Windows 11 Pro 10.0.22631");
    QString executable;
    QString executableDir;
    QString home;
    bool homeFails = false;
    QString core;
    QString helper;
    QString expectedDigest;
    pages::settings::DiagnosticPrivacy secrets;

    // Digest of each path; a path without an entry is answered with none.
    QHash<QString, Scripted<std::optional<QString>>> digests;
    Scripted<std::optional<WindowsHelperServiceStatus>> service{WindowsHelperServiceStatus::running};
    Scripted<bool> ping{true};
    Scripted<QString> logs;
    Scripted<QString> lanIp;
    // tasklist's answer per image name; a name without one: none (the tool
    // cannot be run).
    QHash<QString, Scripted<std::optional<platform::ProcessOutput>>> processes;

    QStringList toolCalls;
    int running = 0; // calls not yet ended
    int peak = 0;    // the most calls running at once

    QDateTime now() const override { return clock; }
    QString visibleAppVersion() const override { return version; }
    QString osVersion() const override { return os; }
    QString executablePath() const override { return executable; }
    QString executableDirPath() const override { return executableDir; }
    QString homeDirPath() const override
    {
        if (homeFails)
            throw std::runtime_error("no home directory");
        return home;
    }
    QString corePath() const override { return core; }
    QString helperPath() const override { return helper; }
    QString expectedCoreDigest() const override { return expectedDigest; }
    pages::settings::DiagnosticPrivacy privacy() const override { return secrets; }

    QCoro::Task<std::optional<QString>> sha256ForFile(QString path) override
    {
        auto step = answer(digests.value(path));
        co_return co_await step;
    }
    QCoro::Task<std::optional<WindowsHelperServiceStatus>> checkService() override
    {
        auto step = answer(service);
        co_return co_await step;
    }
    QCoro::Task<bool> pingHelper() override
    {
        auto step = answer(ping);
        co_return co_await step;
    }
    QCoro::Task<QString> helperLogs() override
    {
        auto step = answer(logs);
        co_return co_await step;
    }
    QCoro::Task<QString> localIpAddress() override
    {
        auto step = answer(lanIp);
        co_return co_await step;
    }
    QCoro::Task<std::optional<platform::ProcessOutput>> runTool(QString program, QStringList arguments,
                                                                std::chrono::milliseconds) override
    {
        toolCalls << (QStringList{program} + arguments).join(u'|');
        const QString image = arguments.value(1).mid(QStringLiteral("IMAGENAME eq ").size());
        auto step = answer(processes.value(image));
        co_return co_await step;
    }

private:
    template <class T>
    QCoro::Task<T> answer(Scripted<T> step)
    {
        peak = std::max(peak, ++running);
        struct Done {
            int& running;
            ~Done() { --running; }
        } done{running};
        if (step.delay.count() > 0)
            co_await QCoro::sleepFor(step.delay);
        if (step.fails)
            throw std::runtime_error("scripted failure");
        co_return step.value;
    }
};

} // namespace tovra::test
