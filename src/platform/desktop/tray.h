#pragma once
// The notification-area icon of the client: its icon, tooltip and menu, and
// its removal on exit. The tray registers itself in desktopObjects() while it
// exists.

#include "common/json.h"

#include <QCoro/QCoroTask>

namespace tovra::platform {

class Tray {
public:
    virtual ~Tray() = default;
    // Sets the icon, the tooltip and the whole menu for the client's tray
    // state, handed over in the state record's JSON form (the record belongs
    // to a floor above this one).
    virtual QCoro::Task<void> update(Json trayState) = 0;
    // Removes the icon.
    virtual QCoro::Task<void> destroy() = 0;
};

} // namespace tovra::platform
