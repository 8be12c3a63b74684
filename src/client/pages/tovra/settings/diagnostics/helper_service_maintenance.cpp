/*
 * Runs one helper service action at a time and reports its outcome as a message. A successful
 * start marks the action as running, shows the first message and launches a coroutine; when that
 * ends, the coroutine shows the result, clears the running state and emits finished. The running
 * number is the guard against a second start, so every path that leaves this object alive has to
 * reset it.
 */
#include "pages/tovra/settings/diagnostics/helper_service_maintenance.h"

#include "pages/tovra/settings/diagnostics/windows_diagnostic_report.h"

#include "actions/detached_task.h"
#include "helper/windows.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

QString statusName(const std::optional<WindowsHelperServiceActionResult>& result)
{
    // No result at all, as after an exception, is reported under the name "unknown".
    if (!result)
        return u"unknown"_s;
    const std::string_view name = enumName(result->status);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

HelperServiceMaintenance::HelperServiceMaintenance(QObject* parent) : QObject(parent) {}

HelperServiceMaintenance* HelperServiceMaintenance::of(const QObject* object)
{
    account::TovraShellServices* context = account::TovraShellServices::of(object);
    if (!context)
        return nullptr;
    // Only direct children are searched, and a new object is parented to the context, so the next
    // call finds the same one.
    if (auto* found = context->findChild<HelperServiceMaintenance*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new HelperServiceMaintenance(context);
}

void HelperServiceMaintenance::setRunning(int action)
{
    if (action == running_)
        return;
    running_ = action;
    Q_EMIT runningChanged();
}

bool HelperServiceMaintenance::start(std::shared_ptr<SettingsPlatform> platform, HelperServiceAction action,
                                     const QString& runningText, const QString& success, const QString& failure)
{
    if (running() || !platform || !platform->hasServiceControl())
        return false;
    // Set before the message and the coroutine, so a start arriving during either is already
    // refused.
    setRunning(int(action));
    platform->notify(runningText);
    runDetached(run(std::move(platform), action, success, failure), u"helper service action"_s);
    return true;
}

// The messages are taken by value because the coroutine still needs them after start has returned
// and the caller's strings may be gone.
QCoro::Task<void> HelperServiceMaintenance::run(std::shared_ptr<SettingsPlatform> platform, HelperServiceAction action,
                                                QString success, QString failure)
{
    QPointer self{this};
    std::optional<WindowsHelperServiceActionResult> result;
    // An exception counts as a failure without a result; letting it escape would skip the reset
    // below and block later actions.
    try {
        auto acting = platform->runServiceAction(action);
        result = co_await acting;
    } catch (...) {
        result.reset();
    }
    // The context ended with the run: nobody is left to tell.
    if (!self)
        co_return;
    const bool ok = result && result->ok;
    // Shown whether or not a pane is: the message goes to the context's
    // frame, which lives for the run.
    if (ok)
        platform->notify(success, tovra::platform::MessageKind::success);
    else
        platform->notify(failure + u"（"_s + serviceStatusLabel(statusName(result)) + u"）"_s,
                         tovra::platform::MessageKind::failure);
    // Cleared before finished is emitted, so a listener may start another action straight away.
    setRunning(-1);
    Q_EMIT finished(ok);
}

} // namespace tovra::pages::settings
