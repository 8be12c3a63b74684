/*
 * Turns the frames of the library's channel into flags, signals and stream data for the client.
 * init() connects the channel, and handleFrame() then updates the state that waiting coroutines
 * depend on and wakes them through the wake lists. Sending goes straight to the library and
 * consults none of that state. close() sets a flag that is never reset, so frames arriving later
 * are dropped.
 */
#include "core/ipc_core_transport.h"

#include "common/core_log.h"
#include "common/traced_error.h"

#include <QPointer>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tovra {

IPCCoreTransport::IPCCoreTransport(QString pipeName, QuorLib& lib, QObject* parent)
    : QObject(parent), pipeName_(std::move(pipeName)), lib_(lib)
{}

IPCCoreTransport::~IPCCoreTransport() = default;

QCoro::Task<void> IPCCoreTransport::init()
{
    try {
        channel_ = lib_.restartIpcServer(pipeName_);
        connect(channel_.get(), &QuorFrameChannel::frame, this,
                qOverload<unsigned char, const QByteArray&>(&IPCCoreTransport::handleFrame));
        connect(channel_.get(), &QuorFrameChannel::error, this, [this](const QString& text) {
            coreLog(u"IPC error: "_s + text, LogLevel::error);
            // Before it listens, the only call on the channel is the server's
            // start: its failure (a socket path the system cannot take) is
            // final, and no core could ever connect.
            if (!ready_ && startFailure_.isEmpty()) {
                startFailure_ = text.isEmpty() ? u"the pipe server did not start"_s : text;
                readyWaiters_.wakeAll();
            }
        });
        // The condition is tested again after each wake, since a ready frame and a start failure
        // both wake this list. If either came before this point, the loop does not wait at all.
        while (!ready_ && startFailure_.isEmpty()) {
            auto pendingWait = readyWaiters_.wait(std::chrono::milliseconds(-1));
            co_await std::move(pendingWait);
        }
        if (!ready_)
            throw TracedRuntimeError(startFailure_.toStdString());
    } catch (const std::exception& e) {
        coreLog(u"Failed to start IPC server: "_s + QString::fromUtf8(e.what()), LogLevel::error);
        throw;
    }
}

void IPCCoreTransport::handleFrame(const QByteArray& frame)
{
    // The first byte is the type and the rest the payload: bytes 03 7B 7D become type 3, data,
    // with the payload {}. An empty frame has no type byte and is ignored.
    if (!frame.isEmpty())
        handleFrame(static_cast<unsigned char>(frame.at(0)), frame.mid(1));
}

void IPCCoreTransport::handleFrame(unsigned char type, const QByteArray& payload)
{
    if (closed_)
        return;
    switch (type) {
    case static_cast<unsigned char>(IpcFrameType::ready):
        coreLog(u"IPC Ready"_s);
        if (!ready_) {
            ready_ = true;
            readyWaiters_.wakeAll();
            Q_EMIT readyChanged();
        }
        break;
    case static_cast<unsigned char>(IpcFrameType::connected):
        coreLog(u"IPC Connected"_s);
        // A repeated frame changes nothing. The flag is set before the wake and the signal, so
        // whoever they reach reads the new state.
        if (!connected_) {
            connected_ = true;
            connectedWaiters_.wakeAll();
            Q_EMIT connectedChanged();
        }
        break;
    case static_cast<unsigned char>(IpcFrameType::disconnected):
        coreLog(u"IPC Disconnected"_s);
        if (connected_) {
            connected_ = false;
            Q_EMIT connectedChanged();
        }
        // Runs even when disconnected() has already cleared the flag; the owner then gets the
        // callback without a second signal.
        if (onDisconnected)
            onDisconnected();
        break;
    case static_cast<unsigned char>(IpcFrameType::data):
        dataStream_.push(payload);
        break;
    case static_cast<unsigned char>(IpcFrameType::error): {
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for a further call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(payload);
        if (decoder.hasError())
            text = u"(undecodable error text)"_s;
        coreLog(u"IPC error: "_s + text, LogLevel::error);
        break;
    }
    default:
        coreLog(u"IPC unknown frame type: "_s + QString::number(type), LogLevel::warning);
        break;
    }
}

void IPCCoreTransport::send(const QByteArray& message)
{
    // The completion is not looked at: a request that was lost ends by its
    // own time limit.
    try {
        lib_.postIpcMessage(message);
    } catch (const std::exception& e) {
        coreLog(u"IPC error: "_s + QString::fromUtf8(e.what()), LogLevel::error);
    }
}

QFuture<QString> IPCCoreTransport::sendOnWorker(const QByteArray& message)
{
    // The task captures the library by reference and its own copy of the message, but not this
    // object, so it does not depend on the transport staying alive; the library must outlive it.
    return QtConcurrent::run([&lib = lib_, message]() -> QString {
        try {
            lib.postIpcMessage(message);
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
}

void IPCCoreTransport::disconnected()
{
    if (connected_) {
        connected_ = false;
        Q_EMIT connectedChanged();
    }
}

QCoro::Task<bool> IPCCoreTransport::waitConnected(std::chrono::milliseconds limit)
{
    if (connected_)
        co_return true;
    // Released by whichever core connects next, even when it has gone again
    // before this coroutine resumes.
    auto pendingWait = connectedWaiters_.wait(limit);
    co_return co_await std::move(pendingWait);
}

QCoro::Task<void> IPCCoreTransport::close()
{
    // The object may be deleted while the stop is awaited, so this pointer is tested before any
    // member is touched again.
    QPointer self{this};
    closed_ = true;
    channel_.reset();
    try {
        auto pendingStopIpcServer = lib_.stopIpcServer();
        co_await pendingStopIpcServer;
    } catch (const std::exception& e) {
        coreLog(u"IPC error: "_s + QString::fromUtf8(e.what()), LogLevel::error);
    }
    if (!self)
        co_return;
    ready_ = false;
    // Emits connectedChanged if a core was still connected, but does not call onDisconnected.
    disconnected();
    onDisconnected = nullptr;
    dataStream_.close();
}

} // namespace tovra
