#pragma once
// `WindowExtManager`: the client's end of the "window_ext" channel. It sends
// the window-corner preference and tells its listeners when the system asks
// the application to end ("shouldTerminate"); "taskbarCreated" and any other
// call are accepted and ignored.
#include "platform/channels/method_channel.h"

#include <QList>

namespace tovra::platform {

class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    virtual void onShouldTerminate() {}
};

class WindowExtManager final : public MethodCallHandler {
public:
    explicit WindowExtManager(ChannelHub& hub = channelHub());
    ~WindowExtManager() override;

    // "setWindowCornerPreference" {"round": round}. Callers do not await it:
    // the task ends quietly, a failure is logged.
    QCoro::Task<void> setWindowCornerPreference(bool round);

    // Listeners are called in the order they were added; a listener added
    // twice is called once. Not from within onShouldTerminate.
    void addListener(WindowExtListener* listener);
    void removeListener(WindowExtListener* listener);

    QCoro::Task<std::optional<QVariant>> onMethodCall(MethodCall call) override;

private:
    MethodChannel channel_;
    QList<WindowExtListener*> listeners_;
};

// The process-wide manager, made on first use.
WindowExtManager* windowExtManager();

} // namespace tovra::platform
