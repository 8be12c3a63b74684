/*
 * Runs work after a frame of the first visible Quick window, or on the event loop's next turn when
 * there is none. afterNextFrame connects to frameSwapped, and its handler disconnects itself
 * before calling the work. The connection handle is shared because the handler needs it, yet it is
 * assigned only once connect returns.
 */
#include "platform/desktop/frame_hook.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace tovra::platform {

namespace {

class QtFrameHook final : public FrameHook {
public:
    void afterNextFrame(std::function<void()> work) override
    {
        QQuickWindow* window = mainWindow();
        if (!window) {
            QTimer::singleShot(0, [work = std::move(work)] { work(); });
            return;
        }
        // One-shot: the connection ends itself before the work runs. More
        // frames may have been queued by then; only the first runs the work.
        auto connection = std::make_shared<QMetaObject::Connection>();
        auto done = std::make_shared<bool>(false);
        *connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [connection, done, work = std::move(work)] {
                QObject::disconnect(*connection);
                if (*done)
                    return;
                *done = true;
                work();
            },
            Qt::QueuedConnection);
        // Asks for a frame, since an idle window might not draw one and the work would keep
        // waiting.
        window->update();
    }

private:
    static QQuickWindow* mainWindow()
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return nullptr;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            // A hidden window is passed over, as it may swap no frames.
            if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isVisible())
                return quick;
        }
        return nullptr;
    }
};

} // namespace

FrameHook& qtFrameHook()
{
    static QtFrameHook hook;
    return hook;
}

} // namespace tovra::platform
