#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovra::helper {

class ConnectionRegistry;

// One open connection's place in the registry; leaving it (destruction) frees
// the place. The connection moves it along when HTTP/2 takes over.
class ConnectionSlot {
public:
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // How to close the connection from any thread (it must not run the close
    // inline: it is called with the registry locked).
    void set_evict(std::function<void()> evict);
    // A complete request head arrived: the idle time counts from now.
    void mark_request();

private:
    friend class ConnectionRegistry;
    explicit ConnectionSlot(std::shared_ptr<ConnectionRegistry> registry);

    std::shared_ptr<ConnectionRegistry> registry_;
    std::atomic<std::chrono::steady_clock::rep> last_request_;
    std::function<void()> evict_; // guarded by the registry's mutex
};

// The open connections, at most `capacity` of them. A connection arriving at
// the cap closes the one whose last complete request (or opening) lies
// furthest back, so a crowd of idle connections can never lock a client with
// a real request out; the crowd's own newest members go last.
class ConnectionRegistry : public std::enable_shared_from_this<ConnectionRegistry> {
public:
    static std::shared_ptr<ConnectionRegistry> create(std::size_t capacity);

    std::unique_ptr<ConnectionSlot> admit();
    std::size_t size() const;

private:
    friend class ConnectionSlot;
    explicit ConnectionRegistry(std::size_t capacity);
    void leave(ConnectionSlot* slot);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<ConnectionSlot*> slots_;
};

} // namespace tovra::helper
