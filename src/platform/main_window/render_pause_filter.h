#pragma once
// Holds a window's frames while it is hidden or minimised, so that an
// invisible window costs no drawing: paused, the filter swallows the window's
// update requests (animations keep asking, nothing is drawn); resumed, it
// lets them through and asks for a frame at once. The timing (when to pause)
// is the caller's.
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace tovra::platform {

class RenderPauseFilter final : public QObject {
    Q_OBJECT
public:
    // Filters the window's events while both live.
    explicit RenderPauseFilter(QWindow* window, QObject* parent = nullptr);
    ~RenderPauseFilter() override;

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Update requests swallowed since the last resume.
    int heldRequests() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    bool paused_ = false;
    int held_ = 0;
};

} // namespace tovra::platform
