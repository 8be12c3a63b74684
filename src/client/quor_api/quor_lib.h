#pragma once

#include "common/traced_error.h"

#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace tovra {

// The binding was used in the wrong state: before initialisation, a second
// initialisation, a library of another binding.
class QuorStateError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// A call failed with the library's error text, or the library could not load.
class QuorCallError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// The frame channel of a running server: frames and errors arrive on the
// thread of the application object, in the order the library posted them.
class QuorFrameChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // A frame of the bridge: its type and what follows the type.
    void frame(unsigned char type, const QByteArray& payload);
    void error(const QString& text);
};

// The client's binding of the bridge library: finds and loads the library,
// checks that it belongs to this binding and drives its calls.
class QuorLib {
public:
    // Names the folder to load the library from; without it the copy next to
    // the executable is loaded. The working directory is never searched.
    static constexpr const char* libraryDirEnv = "TOVRA_QUOR_API_DIR";
    static constexpr const char* libraryFileName = "libquor_api.so";

    QuorLib();
    ~QuorLib();
    QuorLib(const QuorLib&) = delete;
    QuorLib& operator=(const QuorLib&) = delete;

    // The file init() loads.
    static QString libraryPath();

    // Loads and checks the library and runs its initialisation; fails with
    // QuorStateError when called twice or on a fingerprint mismatch, and with
    // QuorCallError when the library cannot load or its initialisation fails.
    QCoro::Task<void> init();
    bool isInitialized() const { return initialized_; }

    // Starts (or restarts) the pipe server; the frame channel comes back at
    // once and the call's own completion is not awaited. The channel belongs
    // to the caller; destroying it ends the subscription.
    std::unique_ptr<QuorFrameChannel> restartIpcServer(const QString& pipeName);
    QCoro::Task<void> sendIpcMessage(QByteArray message);
    // sendIpcMessage without a completion, for callers that never look at it.
    void postIpcMessage(const QByteArray& message);
    QCoro::Task<void> stopIpcServer();

private:
    void requireInitialized() const;
    QCoro::Task<void> call(int32_t number, QByteArray args);

    QLibrary library_;
    bool started_ = false;
    bool initialized_ = false;
    void (*call_)(int64_t, int32_t, const uint8_t*, uint32_t) = nullptr;
};

// The process-wide binding.
QuorLib& quorLib();

} // namespace tovra
