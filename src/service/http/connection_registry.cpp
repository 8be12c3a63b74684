/*
 * Keeps a capped list of open connections. admit gives the caller an owning slot and lists a raw
 * pointer to it; the slot's destructor calls leave, so listed pointers stay valid. One mutex
 * guards the list and the evict callbacks, while request times are atomic, so marking a request
 * takes no lock.
 */
#include "http/connection_registry.h"

#include <algorithm>

namespace tovra::helper {

namespace {

std::chrono::steady_clock::rep now_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace

ConnectionSlot::ConnectionSlot(std::shared_ptr<ConnectionRegistry> registry)
    : registry_(std::move(registry)), last_request_(now_ticks())
{}

ConnectionSlot::~ConnectionSlot() { registry_->leave(this); }

void ConnectionSlot::set_evict(std::function<void()> evict)
{
    const std::lock_guard lock(registry_->mutex_);
    evict_ = std::move(evict);
}

void ConnectionSlot::mark_request() { last_request_.store(now_ticks(), std::memory_order_relaxed); }

std::shared_ptr<ConnectionRegistry> ConnectionRegistry::create(std::size_t capacity)
{
    return std::shared_ptr<ConnectionRegistry>(new ConnectionRegistry(capacity));
}

// At least one place, as admit dereferences the minimum of a full list, which must not be empty.
ConnectionRegistry::ConnectionRegistry(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1))
{
    slots_.reserve(capacity_);
}

std::unique_ptr<ConnectionSlot> ConnectionRegistry::admit()
{
    // Declared before the lock, so that on an exception the mutex is released before the slot's
    // destructor locks it again.
    std::unique_ptr<ConnectionSlot> slot(new ConnectionSlot(shared_from_this()));
    const std::lock_guard lock(mutex_);
    if (slots_.size() >= capacity_) {
        const auto idle_longest = std::min_element(slots_.begin(), slots_.end(), [](auto* a, auto* b) {
            return a->last_request_.load(std::memory_order_relaxed) < b->last_request_.load(std::memory_order_relaxed);
        });
        ConnectionSlot* evicted = *idle_longest;
        slots_.erase(idle_longest);
        if (evicted->evict_)
            evicted->evict_();
    }
    slots_.push_back(slot.get());
    return slot;
}

std::size_t ConnectionRegistry::size() const
{
    const std::lock_guard lock(mutex_);
    return slots_.size();
}

void ConnectionRegistry::leave(ConnectionSlot* slot)
{
    const std::lock_guard lock(mutex_);
    const auto it = std::find(slots_.begin(), slots_.end(), slot);
    // An evicted slot was already removed by admit, so finding nothing is normal.
    if (it != slots_.end())
        slots_.erase(it);
}

} // namespace tovra::helper
