/*
 * Sends the corner preference out over the channel and passes incoming shouldTerminate calls on to
 * the listeners. The object sets itself as the channel's call handler in the constructor and
 * clears it in the destructor. Listeners are kept as plain pointers and not owned, so each must be
 * removed before it is destroyed.
 */
#include "platform/channels/window_ext_manager.h"

#include "common/print.h"

using namespace Qt::StringLiterals;

namespace tovra::platform {

WindowExtManager::WindowExtManager(ChannelHub& hub) : channel_(u"window_ext"_s, hub)
{
    channel_.setMethodCallHandler(this);
}

WindowExtManager::~WindowExtManager() { channel_.setMethodCallHandler(nullptr); }

QCoro::Task<void> WindowExtManager::setWindowCornerPreference(bool round)
{
    try {
        auto sent = channel_.invokeMethod(u"setWindowCornerPreference"_s, QVariantMap{{u"round"_s, round}});
        co_await sent;
    } catch (const std::exception& e) {
        commonPrint().log(u"setWindowCornerPreference failed: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    }
}

void WindowExtManager::addListener(WindowExtListener* listener)
{
    if (listener && !listeners_.contains(listener))
        listeners_.append(listener);
}

void WindowExtManager::removeListener(WindowExtListener* listener) { listeners_.removeAll(listener); }

QCoro::Task<std::optional<QVariant>> WindowExtManager::onMethodCall(MethodCall call)
{
    if (call.method == u"shouldTerminate"_s) {
        // The loop runs over a copy, so a change to listeners_ during a callback does not disturb
        // the iteration.
        const auto listeners = listeners_;
        for (WindowExtListener* listener : listeners)
            listener->onShouldTerminate();
    }
    co_return std::nullopt;
}

WindowExtManager* windowExtManager()
{
    static WindowExtManager instance;
    return &instance;
}

} // namespace tovra::platform
