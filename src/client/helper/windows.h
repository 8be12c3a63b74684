#pragma once
// The client's control of its privileged helper service: its state from the
// helper's own answers and the service manager ("sc"), installation and
// repair through the elevation prompt, start and stop, and the user text of
// each state. Every operation is asynchronous on the UI thread; the elevated
// command is never waited for, only the state that follows it, which is why
// each elevated action ends in polling.
#include "common/json.h"
#include "enum/enum.h"
#include "helper/helper_client.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace tovra {

// The helper's answer to "/status" as the client keeps it.
struct WindowsHelperServiceSnapshot {
    bool tokenMatched = false;

    // Only a JSON true counts; the answer's other keys are not kept.
    static WindowsHelperServiceSnapshot fromStatus(const Json& status);
    bool matchesCurrentCore(const QString& token) const { return !token.isEmpty() && tokenMatched; }
    bool operator==(const WindowsHelperServiceSnapshot&) const = default;
};

struct WindowsHelperServiceActionResult {
    bool ok = false;
    WindowsHelperServiceStatus status = WindowsHelperServiceStatus::none;
    bool operator==(const WindowsHelperServiceActionResult&) const = default;
};

// Waits and bounds of the service control (tests shorten the waits).
struct WindowsLimits {
    std::chrono::milliseconds query{std::chrono::seconds(3)};   // "sc query"
    std::chrono::milliseconds control{std::chrono::seconds(5)}; // "sc start", "sc stop"
    std::chrono::milliseconds settle{800};                      // after an elevated launch
    std::chrono::milliseconds installPoll{std::chrono::seconds(1)};
    int installPolls = 15;
    std::chrono::milliseconds controlPoll{500};
    int controlPolls = 10;
};

class Windows {
public:
    static constexpr auto serviceName = "tovraHelperService";
    using Limits = WindowsLimits;

    // `helper` must outlive this object, and this object its running calls.
    explicit Windows(HelperClient& helper, Limits limits = {});

    QCoro::Task<WindowsHelperServiceStatus> checkService();
    QCoro::Task<std::optional<WindowsHelperServiceSnapshot>> getHelperServiceSnapshot();
    // "cmd.exe" with the argument text through the elevation prompt; true
    // when it was launched.
    QCoro::Task<bool> runas(QString arguments);
    QCoro::Task<bool> registerService();
    QCoro::Task<WindowsHelperServiceActionResult> reinstallServiceElevated();
    QCoro::Task<WindowsHelperServiceActionResult> repairServiceElevated();
    QCoro::Task<WindowsHelperServiceStatus> ensureHelperServiceReady();
    QCoro::Task<WindowsHelperServiceStatus> startInstalledService();
    QCoro::Task<WindowsHelperServiceActionResult> startInstalledServiceAction();
    QCoro::Task<WindowsHelperServiceActionResult> stopInstalledServiceAction();

    // The "cmd.exe" argument texts of the installation from a given state and
    // of the reinstallation, for the helper at `helperPath`.
    static QString registerArguments(WindowsHelperServiceStatus state, const QString& helperPath);
    static QString reinstallArguments(const QString& helperPath);
    // The state an "sc query" output stands for (exit code 0).
    static WindowsHelperServiceStatus statusFromQuery(const QString& output, const QString& error);

private:
    // Polls checkService until it gives running, at most `times`, `interval`
    // apart (no wait after the last); the last state.
    QCoro::Task<WindowsHelperServiceStatus> pollUntilRunning(int times, std::chrono::milliseconds interval);

    HelperClient& helper_;
    Limits limits_;
};

// The user text of a state, none for none of them.
std::optional<QString> windowsTunServiceMessageForStatus(WindowsHelperServiceStatus status);

// The process-wide control, with the process-wide helper client.
Windows& windows();

} // namespace tovra
