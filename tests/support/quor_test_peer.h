// A small core-side peer for tests of the bridge: connects to the socket of a
// pipe name and speaks the socket's framing, blocking with time limits.
#pragma once

#include "quor_socket.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QString>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tovra::test {

class QuorTestPeer {
public:
    explicit QuorTestPeer(const QString& pipeName)
    {
        std::string error;
        std::string path = platform::quorSocketPath(pipeName.toStdString(), &error);
        if (path.empty())
            throw std::runtime_error(error);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot connect to " + path);
        }
    }
    ~QuorTestPeer() { close(); }
    QuorTestPeer(const QuorTestPeer&) = delete;
    QuorTestPeer& operator=(const QuorTestPeer&) = delete;

    void sendRaw(const std::string& bytes) { platform::quorWriteAll(fd_, bytes.data(), bytes.size()); }
    static std::string framed(const std::string& message) { return platform::quorFrame(message); }
    void sendMessage(const std::string& message) { sendRaw(framed(message)); }

    // The next message from the bridge, or none when none comes in time.
    std::optional<std::string> readMessage(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        QDeadlineTimer deadline(limit);
        std::string message;
        std::string error;
        while (!reader_.next(message, error)) {
            if (!error.empty() || deadline.hasExpired())
                return std::nullopt;
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buffer[65536];
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            reader_.feed(buffer, std::size_t(n));
        }
        return message;
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    platform::QuorFrameReader reader_;
};

// Points the binding at the build's library folder and the sockets at a
// private folder of this test process.
inline void useBuiltBridge()
{
    if (qEnvironmentVariableIsEmpty("TOVRA_QUOR_API_DIR"))
        qputenv("TOVRA_QUOR_API_DIR", qgetenv("TOVRA_BIN_DIR"));
    if (qEnvironmentVariableIsEmpty("TOVRA_IPC_DIR")) {
        static std::string dir = [] {
            char tmpl[] = "/tmp/tovra-ipc-test-XXXXXX";
            return std::string(::mkdtemp(tmpl));
        }();
        qputenv("TOVRA_IPC_DIR", QByteArray::fromStdString(dir));
    }
}

} // namespace tovra::test
