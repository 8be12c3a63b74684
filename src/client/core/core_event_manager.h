#pragma once

// moc cannot read the enumeration macros; it does not need these.
#ifndef Q_MOC_RUN
#include "models/core_event.h"
#include "models/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"
#endif

#include <QList>
#include <QObject>

namespace tovra {

// Mixed into whoever listens to the core's events; one operation per kind.
class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log& log) = 0;
    virtual void onDelay(const Delay& delay) = 0;
    virtual void onRequest(const TrackerInfo& connection) = 0;
    virtual void onLoaded(const QString& providerName) = 0;
    virtual void onCrash(const QString& message) = 0;
};

// Queues the core's events and hands each to every registered listener,
// after the sender's current step and in the order they were sent.
class CoreEventManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void sendEvent(CoreEvent event);
    // The same listener may be registered more than once.
    void addListener(CoreEventListener* listener);
    // Removes its first registration.
    void removeListener(CoreEventListener* listener);

private:
    void deliverQueued();
    void deliver(const CoreEvent& event);

    QList<CoreEvent> queue_;
    bool scheduled_ = false;
    QList<CoreEventListener*> listeners_;
};

CoreEventManager& coreEventManager();

} // namespace tovra
