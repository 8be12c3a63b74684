// The bridge library: serves the core's pipe as a Unix-domain socket and
// reports everything that happens on it as frames (a type byte and a payload)
// on the frame channel the binding gave: 0 ready, 1 connected, 2 disconnected,
// 3 data (one complete message), 4 error (a text).
//
// One server thread runs a poll loop over the listening socket, the one
// connected core and a wake-up pipe. One core is served at a time; the next
// one is accepted after the current one has gone, under the same name. Only
// peers of this user or the administrator are accepted.
#include "quor_abi.h"
#include "quor_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovra::platform::QuorFrameReader;

enum FrameType : unsigned char {
    frameReady = 0,
    frameConnected = 1,
    frameDisconnected = 2,
    frameData = 3,
    frameError = 4
};

// Set through quor_api_set_post and read by calling threads and the server thread alike. While it
// is null, posts are silently dropped.
std::atomic<QuorPostFn> postFn{nullptr};
std::atomic<bool> initialised{false};

void post(int64_t port, int32_t kind, const void* data, std::size_t length)
{
    if (auto fn = postFn.load())
        fn(port, kind, static_cast<const uint8_t*>(data), static_cast<uint32_t>(length));
}

void complete(int64_t port) { post(port, QUOR_POST_DONE, nullptr, 0); }
void fail(int64_t port, const std::string& text) { post(port, QUOR_POST_FAILED, text.data(), text.size()); }

// A data frame with payload "ab" goes out as the three bytes 03 61 62, held in a string that is
// gone once this returns.
void postFrame(int64_t channel, FrameType type, std::string_view payload = {})
{
    std::string frame;
    frame.reserve(payload.size() + 1);
    frame.push_back(static_cast<char>(type));
    frame.append(payload);
    post(channel, QUOR_POST_BYTES, frame.data(), frame.size());
}

// Reads errno, so call it before an unlock or another system call can overwrite it.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

struct Outgoing {
    std::string bytes; // header and message
    std::size_t written = 0;
    int64_t port = 0;
};

// Callers enter through send() and the destructor, while the server thread does the accepting and
// reading and has reader_ to itself. Completions are posted only after mutex_ is released, so a
// post function that calls send() again does not meet a held mutex_.
class Server {
public:
    static std::unique_ptr<Server> start(const std::string& pipeName, int64_t channel, std::string& error);
    ~Server();
    void send(std::string_view message, int64_t port);

private:
    Server() = default;
    void run();
    void wake();
    void acceptPeer();
    void readPeer();
    void writeQueued(); // with mutex_ held; returns completed ports through done_
    void dropPeer(bool report);
    void failQueue(const std::string& why); // with mutex_ held

    std::string path_;
    int64_t channel_ = 0;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
    QuorFrameReader reader_;

    std::mutex mutex_;
    int peerFd_ = -1;                                     // written by the server thread only, under mutex_
    std::deque<Outgoing> queue_;                          // under mutex_
    bool stopping_ = false;                               // under mutex_
    std::vector<int64_t> done_;                           // under mutex_: sends written in full
    std::vector<std::pair<int64_t, std::string>> failed_; // under mutex_
};

// Tells a listening socket from a leftover file by connecting to it, as the connection is refused
// when no process listens. A failure of either call counts as not live.
bool socketIsLive(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return live;
}

// Once the Server object exists, an early return lets its destructor release what was opened so
// far, as descriptors not yet opened are still -1. The thread starts last, so run() finds the
// fields set.
std::unique_ptr<Server> Server::start(const std::string& pipeName, int64_t channel, std::string& error)
{
    std::string path = tovra::platform::quorSocketPath(pipeName, &error);
    if (path.empty())
        return nullptr;
    if (!tovra::platform::quorEnsurePrivateFolder(tovra::platform::quorSocketFolder(), &error))
        return nullptr;

    struct stat st {};
    // lstat looks at a symbolic link itself, so a link is turned down as not a socket. A leftover
    // socket has to go because bind fails on an existing path.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = "not a socket: " + path;
            return nullptr;
        }
        if (socketIsLive(path)) {
            error = "pipe name in use: " + pipeName;
            return nullptr;
        }
        ::unlink(path.c_str()); // left over from an ended run
    }

    std::unique_ptr<Server> server(new Server);
    server->path_ = path;
    server->channel_ = channel;
    server->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->listenFd_ < 0) {
        error = errnoText("socket");
        return nullptr;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(server->listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = errnoText("bind");
        return nullptr;
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(server->listenFd_, 4) != 0) {
        error = errnoText("listen");
        return nullptr;
    }
    int fds[2];
    // Both ends are non-blocking: run() drains the pipe until read fails, which would hang on a
    // blocking end, and wake() must not stall on a full pipe.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = errnoText("pipe");
        return nullptr;
    }
    server->wakeRead_ = fds[0];
    server->wakeWrite_ = fds[1];
    server->thread_ = std::thread([s = server.get()] { s->run(); });
    return server;
}

// Joins the server thread, so it must not run on that thread: a post function may not stop or
// restart the server directly from a frame. Sends still queued fail with "server stopped", and no
// disconnected frame is posted for a peer closed here.
Server::~Server()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
    }
    std::vector<std::pair<int64_t, std::string>> failed;
    {
        std::lock_guard lock(mutex_);
        if (peerFd_ >= 0)
            ::close(peerFd_);
        peerFd_ = -1;
        failQueue("server stopped");
        failed.swap(failed_);
    }
    for (auto& [port, text] : failed)
        fail(port, text);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
}

void Server::wake()
{
    // The result can be ignored: when the pipe is full, the bytes already in it make poll return.
    char c = 1;
    [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
}

void Server::send(std::string_view message, int64_t port)
{
    Outgoing out;
    out.bytes = tovra::platform::quorFrame(message);
    out.port = port;

    std::unique_lock lock(mutex_);
    if (peerFd_ < 0) {
        lock.unlock();
        fail(port, "no core connected");
        return;
    }
    // Writing directly is allowed only with an empty queue; otherwise this message would overtake
    // waiting ones or land inside a half-written frame. mutex_ stays held so that dropPeer()
    // cannot close the descriptor meanwhile.
    if (queue_.empty()) {
        // Fast path: most messages fit the socket buffer and go out at once,
        // without a hop through the server thread.
        ssize_t n = ::send(peerFd_, out.bytes.data(), out.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == ssize_t(out.bytes.size())) {
            lock.unlock();
            complete(port);
            return;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            std::string why = errnoText("send");
            lock.unlock();
            fail(port, why);
            return;
        }
        // If the socket took 40 bytes of a 100-byte frame, the server thread goes on from byte 40;
        // if it took none, from byte 0.
        out.written = n > 0 ? std::size_t(n) : 0;
    }
    queue_.push_back(std::move(out));
    lock.unlock();
    wake();
}

void Server::failQueue(const std::string& why)
{
    for (auto& out : queue_)
        failed_.emplace_back(out.port, why);
    queue_.clear();
}

// Sends from the front until the queue is empty or the socket takes no more. What stays queued
// makes run() ask for POLLOUT, so a partial frame resumes at its written count in a later round.
void Server::writeQueued()
{
    while (!queue_.empty() && peerFd_ >= 0) {
        Outgoing& out = queue_.front();
        ssize_t n = ::send(peerFd_, out.bytes.data() + out.written, out.bytes.size() - out.written,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            failed_.emplace_back(out.port, errnoText("send"));
            queue_.pop_front();
            continue;
        }
        out.written += std::size_t(n);
        if (out.written < out.bytes.size())
            return;
        done_.push_back(out.port);
        queue_.pop_front();
    }
}

void Server::acceptPeer()
{
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || (cred.uid != getuid() && cred.uid != 0)) {
        ::close(fd);
        postFrame(channel_, frameError, "rejected a peer of another user (uid " + std::to_string(cred.uid) + ")");
        return;
    }
    {
        // Set before the connected frame goes out, so a send made in answer to that frame finds
        // the peer.
        std::lock_guard lock(mutex_);
        peerFd_ = fd;
    }
    // A new reader discards a half-received message of the previous connection, which would
    // otherwise be joined to the first bytes of this one.
    reader_ = QuorFrameReader{};
    postFrame(channel_, frameConnected);
}

// Closing and clearing peerFd_ share one lock, so send() cannot pick up a closed descriptor whose
// number the system may have reused. Queued sends are failed before the disconnected frame is
// posted.
void Server::dropPeer(bool report)
{
    std::vector<std::pair<int64_t, std::string>> failed;
    {
        std::lock_guard lock(mutex_);
        ::close(peerFd_);
        peerFd_ = -1;
        failQueue("core disconnected");
        failed.swap(failed_);
    }
    for (auto& [port, text] : failed)
        fail(port, text);
    if (report)
        postFrame(channel_, frameDisconnected);
}

void Server::readPeer()
{
    char buffer[65536];
    ssize_t n = ::recv(peerFd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        dropPeer(true);
        return;
    }
    reader_.feed(buffer, std::size_t(n));
    std::string message;
    std::string error;
    while (reader_.next(message, error))
        postFrame(channel_, frameData, message);
    // next() returns false both when it needs more bytes and when a length is too large, but only
    // the second sets error. Nothing in the stream marks where another message starts, so the
    // connection has to end.
    if (!error.empty()) {
        postFrame(channel_, frameError, error);
        dropPeer(true);
    }
}

void Server::run()
{
    postFrame(channel_, frameReady);
    for (;;) {
        pollfd fds[2]{};
        fds[0] = {wakeRead_, POLLIN, 0};
        bool wantWrite;
        int peer;
        {
            // Only the server thread changes peerFd_ while it runs, so the copy stays valid after
            // unlocking. wantWrite can go stale, which the wake-up in send() makes up for.
            std::lock_guard lock(mutex_);
            peer = peerFd_;
            wantWrite = !queue_.empty();
        }
        // While a peer is connected the listening socket is not watched, so further cores wait in
        // its backlog. POLLOUT is asked for only with a queue, since an idle writable socket would
        // make poll return at once, round after round.
        if (peer >= 0)
            fds[1] = {peer, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
        else
            fds[1] = {listenFd_, POLLIN, 0};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            postFrame(channel_, frameError, errnoText("poll"));
            return;
        }
        // The pipe is emptied before stopping_ is read: a stop set after that read still has its
        // own byte to come, so it cannot be missed.
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (peer < 0) {
            if (fds[1].revents & POLLIN)
                acceptPeer();
            continue;
        }
        // Hang-up and error go to readPeer() too, because recv() reports the end or the error
        // there and the peer is dropped.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            readPeer();
        std::vector<int64_t> done;
        std::vector<std::pair<int64_t, std::string>> failed;
        {
            std::lock_guard lock(mutex_);
            writeQueued();
            done.swap(done_);
            failed.swap(failed_);
        }
        for (auto port : done)
            complete(port);
        for (auto& [port, text] : failed)
            fail(port, text);
    }
}

std::mutex serverMutex;
std::unique_ptr<Server> server; // under serverMutex

// Reads one length-prefixed argument.
std::optional<std::string_view> takeArgument(const uint8_t*& p, const uint8_t* end)
{
    if (end - p < 4)
        return std::nullopt;
    uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    // Comparing lengths avoids forming a pointer beyond the end of the arguments.
    if (uint64_t(end - p) < length)
        return std::nullopt;
    // The view points into the caller's buffer, so it is good only during the call; send() copies
    // the message into its frame.
    std::string_view value(reinterpret_cast<const char*>(p), length);
    p += length;
    return value;
}

void restartServer(int64_t port, const uint8_t* args, const uint8_t* end)
{
    auto name = takeArgument(args, end);
    auto channelText = takeArgument(args, end);
    int64_t channel = 0;
    try {
        if (!name || !channelText)
            throw std::invalid_argument("x");
        channel = std::stoll(std::string(*channelText));
    } catch (const std::exception&) {
        fail(port, "invalid arguments of restartIpcServer");
        return;
    }
    std::string error;
    std::lock_guard lock(serverMutex);
    // The old server goes first: if it still listened under the same name, start() would find its
    // socket live and refuse. When start() fails, no server is left running, and the error goes to
    // both the frame channel and the call.
    server.reset();
    server = Server::start(std::string(*name), channel, error);
    if (!server) {
        post(channel, QUOR_POST_TEXT, error.data(), error.size());
        fail(port, error);
        return;
    }
    complete(port);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t quor_api_binding_fingerprint(void)
{
    return QUOR_API_BINDING_FINGERPRINT;
}

__attribute__((visibility("default"))) void quor_api_set_post(QuorPostFn fn) { postFn.store(fn); }

// A call's completion is posted either before this returns or, for a queued message, later from
// the server thread or the destructor. Until QUOR_CALL_INIT has been made, other numbers are
// refused.
__attribute__((visibility("default"))) void quor_api_call(int64_t port, int32_t number, const uint8_t* args,
                                                          uint32_t length)
{
    const uint8_t* end = args + length;
    if (number == QUOR_CALL_INIT) {
        initialised = true;
        complete(port);
        return;
    }
    if (!initialised) {
        fail(port, "quor_api has not been initialised");
        return;
    }
    switch (number) {
    case QUOR_CALL_RESTART_SERVER:
        restartServer(port, args, end);
        return;
    case QUOR_CALL_SEND_MESSAGE: {
        auto message = takeArgument(args, end);
        if (!message) {
            fail(port, "invalid arguments of sendIpcMessage");
            return;
        }
        // Held during send() so that a stop or restart on another thread cannot destroy the server
        // meanwhile.
        std::unique_lock lock(serverMutex);
        if (!server) {
            lock.unlock();
            fail(port, "no server running");
            return;
        }
        server->send(*message, port);
        return;
    }
    case QUOR_CALL_STOP_SERVER: {
        std::unique_lock lock(serverMutex);
        // Moving the server out lets its thread be joined without serverMutex; sends made
        // meanwhile fail with "no server running". Stopping when there is no server completes as
        // well.
        auto stopped = std::move(server);
        lock.unlock();
        stopped.reset();
        complete(port);
        return;
    }
    default:
        fail(port, "unknown call " + std::to_string(number));
    }
}

} // extern "C"
