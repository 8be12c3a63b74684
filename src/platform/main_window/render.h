#pragma once
// When the main window draws. Hidden or minimised, it stops drawing a while
// later (5 s: a quick minimise-and-restore never stops it); shown, focused,
// hovered or used through the tray, it draws again at once. The pending pause
// goes through the shared throttler under FunctionTag::renderPause, so a
// second pause request while one is pending keeps the first one's time.
#include "platform/main_window/render_pause_filter.h"

#include <QObject>
#include <QPointer>

#include <chrono>

namespace tovra::platform {

class Render final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPauseDelay{5000};

    // Holds the window's frames while paused; `delay` is the wait before a
    // requested pause takes effect.
    explicit Render(QWindow* window, std::chrono::milliseconds delay = defaultPauseDelay, QObject* parent = nullptr);

    // Schedules a pause `delay` from now unless one is pending already.
    void pause();
    // Cancels a pending pause and, when paused, draws again at once.
    void resume();
    // Draws now and pauses again `delay` later unless something resumes first.
    void active();

    bool isPaused() const { return filter_.isPaused(); }
    bool isPausePending() const;
    int heldRequests() const { return filter_.heldRequests(); }

private:
    void pauseNow();

    RenderPauseFilter filter_;
    std::chrono::milliseconds delay_;
};

} // namespace tovra::platform
