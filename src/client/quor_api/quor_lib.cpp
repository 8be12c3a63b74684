#include "quor_api/quor_lib.h"

#include "platform/quor_api/quor_abi.h"

#include "common/resume_soon.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QtGlobal>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <unordered_map>
#include <variant>

namespace tovra {

namespace {

// Where the library's posts go: frame channels and pending completions by
// port number. Touched only on the application object's thread.
struct Ports {
    std::unordered_map<int64_t, QPointer<QuorFrameChannel>> channels;
    std::unordered_map<int64_t, std::shared_ptr<QPromise<void>>> completions;
};

Ports& ports()
{
    static Ports instance;
    return instance;
}

std::atomic<int64_t> nextPort{1};

void dispatch(int64_t port, int32_t kind, const QByteArray& data, int frameType)
{
    // What a frame wakes (a caller waiting for its reply) goes on when the
    // frame has been handled, without another turn of the event loop.
    ResumeAfterScope resumeAfter;
    auto& p = ports();
    if (kind == QUOR_POST_DONE || kind == QUOR_POST_FAILED) {
        auto it = p.completions.find(port);
        if (it == p.completions.end())
            return;
        auto promise = it->second;
        p.completions.erase(it);
        if (kind == QUOR_POST_FAILED)
            promise->setException(std::make_exception_ptr(QuorCallError(data.toStdString())));
        promise->finish();
        return;
    }
    auto it = p.channels.find(port);
    if (it == p.channels.end())
        return;
    if (!it->second) {
        p.channels.erase(it); // the subscription has ended
        return;
    }
    if (kind != QUOR_POST_BYTES)
        Q_EMIT it->second->error(QString::fromUtf8(data));
    else if (frameType >= 0)
        Q_EMIT it->second->frame(static_cast<unsigned char>(frameType), data);
}

// Called on the library's threads: copy the bytes and hand them to the
// application thread, keeping the library's order.
extern "C" void postFromLibrary(int64_t port, int32_t kind, const uint8_t* data, uint32_t length)
{
    // Port 0 is a call nobody waits for: skip the hop to the application.
    if (port == 0 && (kind == QUOR_POST_DONE || kind == QUOR_POST_FAILED))
        return;
    // A frame's type is split from its payload here: a message of megabytes
    // is copied once, on this thread, and never again on the application's.
    int frameType = -1;
    if (kind == QUOR_POST_BYTES && length > 0) {
        frameType = data[0];
        ++data;
        --length;
    }
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [port, kind, bytes, frameType] { dispatch(port, kind, bytes, frameType); }, Qt::QueuedConnection);
}

void packBytes(QByteArray& out, QByteArrayView bytes)
{
    auto length = static_cast<uint32_t>(bytes.size());
    char header[4] = {char(length), char(length >> 8), char(length >> 16), char(length >> 24)};
    out.append(header, 4);
    out.append(bytes);
}

} // namespace

QuorLib::QuorLib() = default;

QuorLib::~QuorLib() = default; // the library stays loaded: its threads may still run

QString QuorLib::libraryPath()
{
    QString dir = qEnvironmentVariable(libraryDirEnv);
    if (!dir.isEmpty()) {
        QFileInfo candidate(dir + u'/' + QLatin1String(libraryFileName));
        if (candidate.exists())
            return candidate.absoluteFilePath();
    }
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(libraryFileName);
}

QCoro::Task<void> QuorLib::init()
{
    if (started_)
        throw QuorStateError("QuorLib.init has already been called");
    started_ = true;

    library_.setFileName(libraryPath());
    if (!library_.load())
        throw QuorCallError(library_.errorString().toStdString());
    using Fingerprint = int32_t (*)();
    using SetPost = void (*)(QuorPostFn);
    auto fingerprint = reinterpret_cast<Fingerprint>(library_.resolve("quor_api_binding_fingerprint"));
    auto setPost = reinterpret_cast<SetPost>(library_.resolve("quor_api_set_post"));
    call_ = reinterpret_cast<decltype(call_)>(library_.resolve("quor_api_call"));
    if (!fingerprint || !setPost || !call_)
        throw QuorStateError("the library " + library_.fileName().toStdString() + " is not a quor_api library");
    const int32_t expected = QUOR_API_BINDING_FINGERPRINT;
    const int32_t actual = fingerprint();
    if (actual != expected)
        throw QuorStateError("quor_api binding fingerprint mismatch: the client expects " + std::to_string(expected)
                             + ", the library reports " + std::to_string(actual));
    setPost(&postFromLibrary);
    auto pendingCall = call(QUOR_CALL_INIT, {});
    co_await pendingCall;
    initialized_ = true;
}

void QuorLib::requireInitialized() const
{
    if (!initialized_)
        throw QuorStateError("the quor_api bridge has not been initialised (call QuorLib.init first)");
}

QCoro::Task<void> QuorLib::call(int32_t number, QByteArray args)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const int64_t port = nextPort++;
    ports().completions.emplace(port, promise);
    call_(port, number, reinterpret_cast<const uint8_t*>(args.constData()), static_cast<uint32_t>(args.size()));
    co_await future;
}

std::unique_ptr<QuorFrameChannel> QuorLib::restartIpcServer(const QString& pipeName)
{
    requireInitialized();
    auto channel = std::make_unique<QuorFrameChannel>();
    const int64_t port = nextPort++;
    ports().channels.emplace(port, channel.get());
    QByteArray args;
    packBytes(args, pipeName.toUtf8());
    packBytes(args, QByteArray::number(port));
    // Issued in the background; failures also arrive on the channel.
    [](QuorLib* self, QByteArray packed) -> QCoro::Task<void> {
        try {
            auto pendingCall = self->call(QUOR_CALL_RESTART_SERVER, std::move(packed));
            co_await pendingCall;
        } catch (const std::exception&) {
        }
    }(this, std::move(args));
    return channel;
}

QCoro::Task<void> QuorLib::sendIpcMessage(QByteArray message)
{
    requireInitialized();
    QByteArray args;
    args.reserve(message.size() + 4);
    packBytes(args, message);
    auto pendingCall = call(QUOR_CALL_SEND_MESSAGE, std::move(args));
    co_await pendingCall;
}

void QuorLib::postIpcMessage(const QByteArray& message)
{
    requireInitialized();
    QByteArray args;
    args.reserve(message.size() + 4);
    packBytes(args, message);
    call_(0, QUOR_CALL_SEND_MESSAGE, reinterpret_cast<const uint8_t*>(args.constData()),
          static_cast<uint32_t>(args.size()));
}

QCoro::Task<void> QuorLib::stopIpcServer()
{
    requireInitialized();
    auto pendingCall = call(QUOR_CALL_STOP_SERVER, {});
    co_await pendingCall;
}

QuorLib& quorLib()
{
    static QuorLib instance;
    return instance;
}

} // namespace tovra
