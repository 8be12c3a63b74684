#pragma once
// Named method channels between the client and its native plug-ins ("proxy",
// "window_ext", "wifi_ssid"). A call carries a method name and arguments (a
// QVariant of the kinds the toolkit's standard encoding carries: null, bool,
// numbers, text, bytes, lists and maps) and gives an answer or none; a
// failure reaches the caller as an exception.
//
// On Linux both sides live in the process: the hub joins each channel's
// client end to the native side that serves it. Calls go both ways: the
// client calls the native side (MethodChannel::invokeMethod), and the native
// side calls the client (ChannelHub::invokeClient, for events such as
// "shouldTerminate").
#include "common/traced_error.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace tovra::platform {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The other side failed the call: an error code, a message and details.
class PlatformException : public std::runtime_error, public TracedError {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    QString code;
    QString message;
    QVariant details;
};

// Nothing serves the channel, or its side does not know the method.
class MissingPluginException : public std::runtime_error, public TracedError {
public:
    explicit MissingPluginException(const QString& what);
};

// One side of a channel. Answers with a value or none; throws a
// PlatformException or MissingPluginException to fail the call.
class MethodCallHandler {
public:
    virtual ~MethodCallHandler() = default;
    virtual QCoro::Task<std::optional<QVariant>> onMethodCall(MethodCall call) = 0;
};

class ChannelHub {
public:
    // The side that serves the client's calls on the channel; null removes
    // it. The handler must outlive its registration.
    void setNativeHandler(const QString& channel, MethodCallHandler* handler);
    // The client's handler of calls the native side makes; null removes it.
    void setClientHandler(const QString& channel, MethodCallHandler* handler);

    QCoro::Task<std::optional<QVariant>> invokeNative(QString channel, MethodCall call);
    QCoro::Task<std::optional<QVariant>> invokeClient(QString channel, MethodCall call);

private:
    QHash<QString, MethodCallHandler*> native_;
    QHash<QString, MethodCallHandler*> client_;
};

// The process's hub.
ChannelHub& channelHub();

// The client's end of a channel.
class MethodChannel {
public:
    explicit MethodChannel(QString name, ChannelHub& hub = channelHub());

    const QString& name() const { return name_; }
    QCoro::Task<std::optional<QVariant>> invokeMethod(QString method, QVariant arguments = {}) const;
    // Receives the native side's calls; null stops receiving.
    void setMethodCallHandler(MethodCallHandler* handler);

private:
    QString name_;
    ChannelHub* hub_;
};

} // namespace tovra::platform
