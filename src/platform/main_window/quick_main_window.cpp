/*
 * Drives a QQuickWindow through its life cycle and turns its raw events into signals. Qt's
 * activation and state signals become focused, minimized and restored, while an event filter
 * handles closing, moves and resizes. init places the window, then switches on geometry reports
 * and close prevention, and ends by calling show. show and hide keep rendering, visibility and the
 * taskbar entry in step. The window pointer may be null, in which case the public methods skip the
 * window work.
 */
#include "platform/main_window/quick_main_window.h"

#include "common/print.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/main_window/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace tovra::platform {

QuickMainWindow::QuickMainWindow(QQuickWindow* window, Render& render, PointerPosition pointer, QObject* parent)
    : QObject(parent), window_(window), render_(render), pointer_(std::move(pointer))
{
    // An empty function means the real cursor; a caller can pass another source of the pointer
    // position.
    if (!pointer_)
        pointer_ = [] { return QCursor::pos(); };
    if (window_) {
        window_->installEventFilter(this);
        // Taken before the signals are connected, so that the first state change has a true
        // earlier state to compare with.
        lastState_ = window_->windowStates();
        // The signal fires on losing activation as well; only gaining it is passed on.
        connect(window_, &QWindow::activeChanged, this, [this] {
            if (window_ && window_->isActive())
                Q_EMIT focused();
        });
        connect(window_, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            // The signal carries only the new state, so the old one comes from lastState_. Going
            // from minimised to maximised emits restored; going from maximised to full screen
            // emits neither signal.
            const bool wasMinimized = lastState_ & Qt::WindowMinimized;
            lastState_ = window_ ? window_->windowStates() : Qt::WindowStates(state);
            if (state == Qt::WindowMinimized && !wasMinimized)
                Q_EMIT minimized();
            else if (state != Qt::WindowMinimized && wasMinimized)
                Q_EMIT restored();
        });
    }
    desktopObjects().setWindow(this);
}

QuickMainWindow::~QuickMainWindow()
{
    if (window_)
        window_->removeEventFilter(this);
    // Another window may have registered itself since, and its entry must stay.
    if (desktopObjects().window() == this)
        desktopObjects().setWindow(nullptr);
}

// Needs a non-null window, which init checks. Both lists are filled in the same loop, so an index
// names the same screen in each.
void QuickMainWindow::place(const WindowPlacement& saved)
{
    QList<DisplayArea> displays;
    QList<QRect> visibleAreas;
    const auto screens = QGuiApplication::screens();
    qsizetype primary = 0;
    for (QScreen* screen : screens) {
        // Read before the append, so the current size is the index this screen is about to get.
        if (screen == QGuiApplication::primaryScreen())
            primary = visibleAreas.size();
        // Pairs the origin of the usable area with the size of the full screen: with a 40 pixel
        // panel on top of a 1920 by 1080 screen, the entry is (0, 40) and 1920 by 1080, while
        // visibleAreas gets 1920 by 1040.
        displays.append({QPointF(screen->availableGeometry().topLeft()), QSizeF(screen->geometry().size())});
        visibleAreas.append(screen->availableGeometry());
    }
    const PlacementPlan plan =
        windowPlacement({.width = saved.width, .height = saved.height, .top = saved.top, .left = saved.left}, displays);
    const QSize size = plan.size.toSize();
    window_->setMinimumSize(minimumWindowSize.toSize());
    window_->resize(size);
    switch (plan.position) {
    case PlacementPlan::Position::centreUnderPointer:
        // Without a result the position is left as it is.
        if (auto topLeft = centredUnderPointer(size, visibleAreas, pointer_(), primary))
            window_->setPosition(*topLeft);
        break;
    case PlacementPlan::Position::moveTo:
        window_->setPosition(plan.topLeft.toPoint());
        break;
    case PlacementPlan::Position::keep:
        break;
    }
}

QCoro::Task<void> QuickMainWindow::init(WindowPlacement saved)
{
    if (!window_)
        co_return;
    // Our own title bar replaces the system's; the window stays maximisable.
    window_->setFlags(window_->flags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowMaximizeButtonHint);
    // Back to the normal state first, so that the placement applies to an ordinary window and not
    // to a maximised or minimised one.
    if (window_->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        window_->setWindowStates(Qt::WindowNoState);
    place(saved);
    // From here on a move or resize is the user's and is kept; the events of
    // the placement itself arrive later and carry the placed geometry.
    placed_ = true;
    // eventFilter compares against these. After a placement at (100, 80), a move event for (100,
    // 80) is silent and one for (100, 81) emits moved.
    lastPosition_ = window_->position();
    lastSize_ = window_->size();
    preventClose_ = true;
    auto shown = show();
    co_await shown;
}

// Qt::Tool contains the Qt::Window bit, so the whole type field is compared; testing that one bit
// would be true for both.
bool QuickMainWindow::onTaskbar() const { return window_ && (window_->flags() & Qt::WindowType_Mask) != Qt::Tool; }

void QuickMainWindow::setOnTaskbar(bool on)
{
    // Taskbars leave tool windows out; the window's other flags (frameless,
    // maximisable) stay.
    const Qt::WindowFlags others = window_->flags() & ~Qt::WindowType_Mask;
    const Qt::WindowFlags wanted = others | (on ? Qt::Window : Qt::Tool);
    if (window_->flags() != wanted)
        window_->setFlags(wanted);
}

QCoro::Task<void> QuickMainWindow::show()
{
    render_.resume();
    if (window_) {
        // The type is restored while a window hidden to the tray is still hidden, the reverse of
        // the order in hide().
        setOnTaskbar(true);
        if (window_->windowStates() & Qt::WindowMinimized)
            window_->showNormal();
        else
            window_->show();
        window_->raise();
        window_->requestActivate();
    }
    co_return;
}

QCoro::Task<void> QuickMainWindow::hide()
{
    render_.pause();
    if (window_) {
        window_->hide();
        setOnTaskbar(false);
    }
    co_return;
}

QCoro::Task<void> QuickMainWindow::close()
{
    // Must come first: window_->close() sends a close event through eventFilter, which would
    // otherwise refuse it and emit closeRequested.
    preventClose_ = false;
    if (window_)
        window_->close();
    co_return;
}

// Gives a definite answer in each case; a null window counts as not visible.
QCoro::Task<std::optional<bool>> QuickMainWindow::isVisible()
{
    const bool visible = window_ && window_->isVisible();
    commonPrint().log(u"window visible check: "_s + (visible ? u"true"_s : u"false"_s));
    co_return visible;
}

// Only a refused close is consumed. Moves and resizes go on to the window, and their new value is
// stored before the signal, so a handler that reads or changes the geometry meets an up-to-date
// baseline.
bool QuickMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        if (preventClose_) {
            // Refused: an ignored close event leaves the window open.
            event->ignore();
            Q_EMIT closeRequested();
            return true;
        }
        break;
    case QEvent::Move:
        if (placed_ && window_->position() != lastPosition_) {
            lastPosition_ = window_->position();
            Q_EMIT moved(lastPosition_);
        }
        break;
    case QEvent::Resize:
        if (placed_ && static_cast<QResizeEvent*>(event)->size() != lastSize_) {
            lastSize_ = static_cast<QResizeEvent*>(event)->size();
            Q_EMIT resized(lastSize_);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovra::platform
