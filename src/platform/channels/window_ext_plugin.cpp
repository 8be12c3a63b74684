/*
 * Carries SIGTERM and SIGINT from a signal handler to the event loop, and serves the
 * corner-preference call. onTerminationSignal writes the signal number into signalPipe, the
 * notifier wakes onSignal, and that starts sendShouldTerminate for each byte read. The pipe, the
 * saved handlers and the installed flag are process-wide, because a signal handler has no object
 * to work on. The plug-in that set them up, known by its non-null notifier_, also takes them down.
 */
#include "platform/channels/window_ext_plugin.h"

#include "common/print.h"
#include "platform/process/termination_request.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};
bool installed = false;

// Async-signal-safe: the time of its arrival and one byte naming the
// signal, nothing else.
void onTerminationSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    noteTerminationRequest();
    // Both numbers fit in one byte: on Linux SIGINT is 2 and SIGTERM is 15.
    const char byte = char(signal);
    // The pipe does not block: if it is full, this byte is dropped, but those already waiting
    // still wake the loop.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Fire and forget from the event loop: nothing may leave it.
QCoro::Task<void> sendShouldTerminate(ChannelHub* hub, int signal)
{
    try {
        auto answer = hub->invokeClient(u"window_ext"_s, MethodCall{u"shouldTerminate"_s, {}});
        co_await answer;
    } catch (const MissingPluginException&) {
        // Nobody asks the client to end: the signal does what it always does.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } catch (const std::exception& e) {
        commonPrint().log(u"window_ext: shouldTerminate failed: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    }
}
} // namespace

WindowExtPlugin::WindowExtPlugin(ChannelHub& hub, QObject* parent) : QObject(parent), hub_(hub)
{
    hub_.setNativeHandler(u"window_ext"_s, this);
    if (installed) {
        qWarning("window_ext: termination signals are taken by another plug-in already");
        return;
    }
    // O_NONBLOCK also lets the read loop in onSignal end once the pipe is empty; O_CLOEXEC keeps
    // both ends out of programs the process starts.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("window_ext: no pipe for termination signals: %s", std::strerror(errno));
        return;
    }
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes many interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    installed = true;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WindowExtPlugin::onSignal);
}

WindowExtPlugin::~WindowExtPlugin()
{
    hub_.setNativeHandler(u"window_ext"_s, nullptr);
    // Null when the constructor returned early, in which case there are no signal handlers or pipe
    // to undo.
    if (!notifier_)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // The earlier handlers are back by now, so a new signal no longer writes to the pipe. The
    // notifier goes before the descriptor it watches is closed.
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    installed = false;
}

QCoro::Task<std::optional<QVariant>> WindowExtPlugin::onMethodCall(MethodCall call)
{
    if (call.method != u"setWindowCornerPreference"_s)
        throw MissingPluginException(u"window_ext: no method "_s + call.method);
    const QVariant round = call.arguments.toMap().value(u"round"_s);
    if (round.metaType().id() != QMetaType::Bool)
        throw PlatformException(u"bad_args"_s, u"\"round\" must be a boolean"_s);
    round_ = round.toBool();
    Q_EMIT cornerPreferenceChanged(*round_);
    co_return std::nullopt;
}

void WindowExtPlugin::onSignal()
{
    char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            commonPrint().log(u"window_ext: termination signal %1"_s.arg(int(bytes[i])));
            sendShouldTerminate(&hub_, int(bytes[i]));
        }
}

} // namespace tovra::platform
