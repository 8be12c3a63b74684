#pragma once
// The native side of the "window_ext" channel on Linux. It records the
// window-corner preference ("setWindowCornerPreference" {"round": bool}; the
// look of the corners is the window manager's, so the preference is only
// kept), and turns SIGTERM and SIGINT into the client call "shouldTerminate",
// as the system's request to end the application. The signals reach the
// event loop through a self-pipe; while no client end listens on the channel,
// a signal ends the process as it would without this plug-in.
#include "platform/channels/method_channel.h"

#include <QObject>

class QSocketNotifier;

namespace tovra::platform {

class WindowExtPlugin final : public QObject, public MethodCallHandler {
    Q_OBJECT
public:
    // Serves the channel on the hub and takes SIGTERM and SIGINT until it is
    // destroyed. One at a time in a process.
    explicit WindowExtPlugin(ChannelHub& hub = channelHub(), QObject* parent = nullptr);
    ~WindowExtPlugin() override;

    QCoro::Task<std::optional<QVariant>> onMethodCall(MethodCall call) override;

    // The last preference asked for; none before the first.
    std::optional<bool> roundCorners() const { return round_; }

Q_SIGNALS:
    void cornerPreferenceChanged(bool round);

private:
    void onSignal();

    ChannelHub& hub_;
    std::optional<bool> round_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tovra::platform
