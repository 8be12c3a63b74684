/*
 * Keeps one reusable timer entry per tag, created by the first arm and kept until the instance is
 * destroyed. Expiry and fireNow both go through runWork, which empties the entry's work before
 * calling it and logs what it throws. Arming a pending tag replaces its work and restarts the
 * wait.
 */
#include "common/tag_timers.h"

#include <QDebug>
#include <QTimer>

#include <exception>
#include <string_view>
#include <utility>

namespace tovra::detail {

struct TagTimers::Entry {
    QTimer timer;
    std::function<void()> work;
};

void TagTimers::runWork(Entry& entry, const char* kind, FunctionTag tag)
{
    // Take the work out first: it may arm the same tag again.
    auto run = std::exchange(entry.work, nullptr);
    if (!run)
        return;
    try {
        run();
    } catch (const std::exception& e) {
        const std::string_view name = enumName(tag);
        qWarning("%s %.*s failed: %s", kind, int(name.size()), name.data(), e.what());
    } catch (...) {
        const std::string_view name = enumName(tag);
        qWarning("%s %.*s failed", kind, int(name.size()), name.data());
    }
}

TagTimers::TagTimers(const char* kind) : kind_(kind) {}

// Defined here because destroying the map's unique_ptrs needs the complete Entry.
TagTimers::~TagTimers() = default;

void TagTimers::arm(FunctionTag tag, std::function<void()> work, std::chrono::milliseconds duration)
{
    auto& slot = entries_[tag];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->timer.setSingleShot(true);
        // The captured pointer stays good because entries are heap-allocated and cancel does not
        // erase them.
        QObject::connect(&slot->timer, &QTimer::timeout,
                         [entry = slot.get(), kind = kind_, tag] { runWork(*entry, kind, tag); });
    }
    slot->work = std::move(work);
    slot->timer.start(duration);
}

void TagTimers::cancel(FunctionTag tag)
{
    auto it = entries_.find(tag);
    if (it == entries_.end())
        return;
    it->second->timer.stop();
    it->second->work = nullptr;
}

bool TagTimers::fireNow(FunctionTag tag)
{
    if (!isPending(tag))
        return false;
    Entry& entry = *entries_.at(tag);
    // Stopped before the work runs: work that arms this tag again would otherwise have its new
    // timer stopped.
    entry.timer.stop();
    runWork(entry, kind_, tag);
    return true;
}

bool TagTimers::isPending(FunctionTag tag) const
{
    auto it = entries_.find(tag);
    return it != entries_.end() && it->second->timer.isActive();
}

} // namespace tovra::detail
