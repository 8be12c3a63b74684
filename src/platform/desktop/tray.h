#pragma once
// The notification-area icon of the client: its icon, tooltip and menu, and
// its removal on exit. The tray registers itself in desktopObjects() while it
// exists.

#include <QCoro/QCoroTask>

#include <any>

namespace tovra::platform {

class Tray {
public:
    virtual ~Tray() = default;
    // Sets the icon, the tooltip and the whole menu for the client's tray
    // state. The record belongs to a floor above this one, so it comes
    // type-erased: a copy that shares the record's lists. (Converting it to
    // JSON and back cost the UI thread tens of milliseconds at every change
    // once the groups held thousands of proxies.)
    virtual QCoro::Task<void> update(std::any trayState) = 0;
    // Removes the icon.
    virtual QCoro::Task<void> destroy() = 0;
};

} // namespace tovra::platform
