#pragma once

#include "core/byte_stream.h"
#include "core/wake_list.h"
#include "quor_api/quor_lib.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tovra {

// Frame types the bridge reports.
enum class IpcFrameType : unsigned char { ready = 0, connected = 1, disconnected = 2, data = 3, error = 4 };

// The client's end of the core's pipe: turns the bridge's frames into the
// ready and connected states, a disconnection callback and a stream of
// message payloads, and sends message texts to the core.
//
// The connected state is a plain flag with a signal rather than a one-shot
// object replaced on every disconnection: whoever waits for a core is
// released by whichever core connects next.
class IPCCoreTransport : public QObject {
    Q_OBJECT
public:
    explicit IPCCoreTransport(QString pipeName, QuorLib& lib = quorLib(), QObject* parent = nullptr);
    ~IPCCoreTransport() override;

    const QString& pipeName() const { return pipeName_; }

    // Starts the server and waits, without a limit, until it listens; fails
    // with the bridge's reason when the server cannot start.
    QCoro::Task<void> init();

    ByteStream& dataStream() { return dataStream_; }
    // One message, UTF-8.
    void send(const QByteArray& message);
    // One message sent from a worker: framing and writing megabytes took the
    // UI thread a long moment. Gives the failure's text, empty when it went.
    QFuture<QString> sendOnWorker(const QByteArray& message);
    // The owner shuts the core down: the connected state ends now.
    void disconnected();
    // Ends the transport for the rest of the run.
    QCoro::Task<void> close();

    bool isReady() const { return ready_; }
    bool isConnected() const { return connected_; }
    // True when a core is connected now or connects within the limit.
    QCoro::Task<bool> waitConnected(std::chrono::milliseconds limit);

    // Called after every disconnected frame; set by the owner once ready.
    std::function<void()> onDisconnected;

    // One frame as the bridge delivers it: a type byte and a payload.
    void handleFrame(const QByteArray& frame);
    void handleFrame(unsigned char type, const QByteArray& payload);

Q_SIGNALS:
    void readyChanged();
    void connectedChanged();

private:
    QString pipeName_;
    QuorLib& lib_;
    ByteStream dataStream_;
    std::unique_ptr<QuorFrameChannel> channel_;
    bool ready_ = false;
    bool connected_ = false;
    WakeList readyWaiters_;
    WakeList connectedWaiters_;
    bool closed_ = false;
    QString startFailure_;
};

} // namespace tovra
