/*
 * Collects core events and delivers them from the event loop, one scheduled pass for however many
 * pile up. Each payload is decoded by its event type for each listener, in order of registration.
 * Queue and listener list have no lock, so calls belong on the manager's thread.
 */
#include "core/core_event_manager.h"

#include "common/core_log.h"

using namespace Qt::StringLiterals;

namespace tovra {

void CoreEventManager::sendEvent(CoreEvent event)
{
    queue_.append(std::move(event));
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &CoreEventManager::deliverQueued, Qt::QueuedConnection);
}

void CoreEventManager::addListener(CoreEventListener* listener) { listeners_.append(listener); }

void CoreEventManager::removeListener(CoreEventListener* listener) { listeners_.removeOne(listener); }

void CoreEventManager::deliverQueued()
{
    // Reset before delivering: an event sent by a listener lands in the fresh queue and schedules
    // its own pass.
    scheduled_ = false;
    auto events = std::exchange(queue_, {});
    for (const auto& event : events)
        deliver(event);
}

void CoreEventManager::deliver(const CoreEvent& event)
{
    // Over a snapshot, so a listener added or removed meanwhile does not
    // stop the delivery; one removed meanwhile is not called any more.
    const auto snapshot = listeners_;
    for (auto* listener : snapshot) {
        if (!listeners_.contains(listener))
            continue;
        try {
            switch (event.type) {
            case CoreEventType::log:
                listener->onLog(fromJson<Log>(event.data));
                break;
            case CoreEventType::delay:
                listener->onDelay(fromJson<Delay>(event.data));
                break;
            case CoreEventType::request:
                listener->onRequest(fromJson<TrackerInfo>(event.data));
                break;
            case CoreEventType::loaded:
                listener->onLoaded(JsonCodec<QString>::read(event.data));
                break;
            case CoreEventType::crash:
                listener->onCrash(JsonCodec<QString>::read(event.data));
                break;
            }
        } catch (const std::exception& e) {
            // A payload that does not decode ends this event's delivery.
            coreLog(u"Failed to deliver core event: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
            // Remaining listeners miss this event, also when a listener itself threw, but later
            // events still go out.
            return;
        }
    }
}

CoreEventManager& coreEventManager()
{
    // Never deleted, so the reference stays valid during exit. The first caller's thread becomes
    // the delivering one.
    static auto* manager = new CoreEventManager;
    return *manager;
}

} // namespace tovra
