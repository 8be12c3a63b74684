#include "key_focus.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>

namespace tovra::pages::brand {

namespace {

// How far up from the focused item a control is looked for: the focus may
// lie on a control's inner editor or on a scope's child.
constexpr int controlDepth = 4;
// Room left between an item brought into view and its list's edge.
constexpr qreal viewMargin = 8;

QQuickItem* itemProperty(const QObject* object, const char* name)
{
    return qvariant_cast<QQuickItem*>(object->property(name));
}

bool textEditor(const QObject* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The item the ring goes around for the focused item: what a control names
// as `focusRingTarget`, else the nearest item the keys can reach by Tab.
// None on a popup's own item or the window's root.
QQuickItem* ringTarget(QQuickItem* focused)
{
    if (!focused || !focused->window() || focused == focused->window()->contentItem())
        return nullptr;
    QQuickItem* up = focused;
    for (int depth = 0; up && depth < controlDepth; ++depth, up = up->parentItem()) {
        if (QQuickItem* named = itemProperty(up, "focusRingTarget"))
            return named;
    }
    up = focused;
    for (int depth = 0; up && depth < controlDepth; ++depth, up = up->parentItem()) {
        if (up->inherits("QQuickPopupItem") || up->inherits("QQuickOverlay") || up == up->window()->contentItem())
            return nullptr;
        if (up->activeFocusOnTab())
            return up;
    }
    return textEditor(focused) ? focused : nullptr;
}

// The shape the ring follows: a control's background where it has one (its
// insets lie outside what the user sees), else the item itself.
QQuickItem* ringShape(QQuickItem* target)
{
    QQuickItem* background = itemProperty(target, "background");
    if (background && background->isVisible() && background->width() > 0 && background->height() > 0)
        return background;
    return target;
}

// Where a view scrolled to `current` (between `low` and `high`) moves so that
// `from`..`to`, the item in the view's coordinates, lies in 0..`size`, by as
// little as it takes. An item longer than the view (a long text) is in view
// once it fills half the view; else its start is brought in.
qreal scrolledTo(qreal from, qreal to, qreal size, qreal current, qreal low, qreal high)
{
    qreal move = 0;
    if (to - from > size - 2 * viewMargin) {
        if (std::min(to, size) - std::max(from, qreal(0)) < size / 2)
            move = from - viewMargin;
    } else if (from < viewMargin) {
        move = from - viewMargin;
    } else if (to > size - viewMargin) {
        move = to - (size - viewMargin);
    }
    return std::clamp(current + move, low, std::max(low, high));
}


// The row of a list view (an item of its content) that holds the item, and
// the view; null when the item lies in no list's row (a list's header is no
// row: it has no index).
QQuickItem* rowOf(QQuickItem* item, QQuickItem** view)
{
    for (QQuickItem* up = item; up && up->parentItem(); up = up->parentItem()) {
        QQuickItem* content = up->parentItem();
        QQuickItem* owner = content->parentItem();
        if (owner && owner->inherits("QQuickItemView") && itemProperty(owner, "contentItem") == content) {
            if (itemProperty(owner, "headerItem") == up || itemProperty(owner, "footerItem") == up)
                return nullptr;
            *view = owner;
            return up;
        }
    }
    return nullptr;
}

// The stops of the keys inside a row, in the order Tab takes them.
QList<QQuickItem*> stopsIn(QQuickItem* row)
{
    QList<QQuickItem*> stops;
    if (row->activeFocusOnTab())
        stops.append(row);
    QQuickItem* at = row;
    for (int guard = 0; guard < 64; ++guard) {
        at = at->nextItemInFocusChain(true);
        if (!at || !row->isAncestorOf(at) || stops.contains(at))
            break;
        stops.append(at);
    }
    return stops;
}

// The row of the view at an index, laid out (and scrolled to) first when the
// view has not made it; null past the ends.
QQuickItem* rowAt(QQuickItem* view, int index)
{
    if (index < 0 || index >= view->property("count").toInt())
        return nullptr;
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    if (!row || !KeyFocus::seen(row)) {
        // Contain: as little scrolling as shows the whole row.
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4));
        QMetaObject::invokeMethod(view, "forceLayout");
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    }
    return row;
}

} // namespace

KeyFocus::KeyFocus(QObject* parent)
    : QObject(parent)
{
}

KeyFocus::~KeyFocus()
{
    if (window_)
        window_->removeEventFilter(this);
}

void KeyFocus::setWindow(QQuickWindow* window)
{
    if (window_ == window)
        return;
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, &KeyFocus::focusChanged);
        // The item moves with what scrolls or animates it: the ring follows
        // it frame by frame while it shows.
        connect(window_, &QQuickWindow::afterAnimating, this, &KeyFocus::follow);
    }
    focusChanged();
    Q_EMIT windowChanged();
}

bool KeyFocus::seen(const QQuickItem* item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        // A view hides the rows it keeps aside for reuse by culling them,
        // which leaves them visible and in the chain of Tab.
        if (up->opacity() <= 0 || QQuickItemPrivate::get(up)->culled)
            return false;
    }
    return true;
}

void KeyFocus::bringIntoView(QQuickItem* item)
{
    if (!item)
        return;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        // A list knows where its content starts only once it has laid out
        // the rows it scrolled to: it is asked again after each move.
        for (int pass = 0; pass < 4; ++pass) {
            const QRectF r = item->mapRectToItem(up, QRectF(0, 0, item->width(), item->height()));
            const qreal contentY = up->property("contentY").toReal();
            const qreal lowY = up->property("originY").toReal() - up->property("topMargin").toReal();
            const qreal highY = lowY + up->property("topMargin").toReal() + up->property("contentHeight").toReal()
                                + up->property("bottomMargin").toReal() - up->height();
            const qreal y = scrolledTo(r.top(), r.bottom(), up->height(), contentY, lowY, highY);
            if (y == contentY)
                break;
            up->setProperty("contentY", y);
            if (up->inherits("QQuickItemView"))
                QMetaObject::invokeMethod(up, "forceLayout");
        }
        const QRectF r = item->mapRectToItem(up, QRectF(0, 0, item->width(), item->height()));
        const qreal contentX = up->property("contentX").toReal();
        const qreal lowX = up->property("originX").toReal() - up->property("leftMargin").toReal();
        const qreal highX = lowX + up->property("leftMargin").toReal() + up->property("contentWidth").toReal()
                            + up->property("rightMargin").toReal() - up->width();
        if (highX > lowX) {
            const qreal x = scrolledTo(r.left(), r.right(), up->width(), contentX, lowX, highX);
            if (x != contentX)
                up->setProperty("contentX", x);
        }
    }
}

bool KeyFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || delivering_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setByKeys(false);
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        stepping_ = false;
        if (mods != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            stepping_ = true;
            return false;
        default:
            break;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            deliverTab(event, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
            && !(key->modifiers() & Qt::ShiftModifier)) {
            deliverEnter(event);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool KeyFocus::stepRows(bool forward)
{
    // A list's rows stand in the chain of Tab in the order the list made
    // them, which reuse shuffles, and only those it has made: from a row's
    // last stop (first, backwards) the keys go to the next row by index,
    // made and scrolled to as needed.
    QQuickItem* focused = window_->activeFocusItem();
    QQuickItem* view = nullptr;
    QQuickItem* row = focused ? rowOf(focused, &view) : nullptr;
    if (!row)
        return false;
    const QList<QQuickItem*> stops = stopsIn(row);
    QQuickItem* stop = focused;
    while (stop && !stops.contains(stop))
        stop = stop->parentItem();
    if (!stop || stop != (forward ? stops.last() : stops.first()))
        return false;
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, row->x() + row->width() / 2),
                              Q_ARG(qreal, row->y() + row->height() / 2));
    if (index < 0)
        return false;
    for (int next = index + (forward ? 1 : -1), guard = 0; guard < 64; next += forward ? 1 : -1, ++guard) {
        QQuickItem* nextRow = rowAt(view, next);
        if (!nextRow)
            return false;
        const QList<QQuickItem*> nextStops = stopsIn(nextRow);
        if (nextStops.isEmpty())
            continue;
        (forward ? nextStops.first() : nextStops.last())
            ->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void KeyFocus::deliverTab(QEvent* event, bool forward)
{
    if (stepRows(forward)) {
        landed();
        return;
    }
    delivering_ = true;
    QCoreApplication::sendEvent(window_, event);
    delivering_ = false;
    if (!window_)
        return;
    // Past what the user cannot see, to the next stop that shows, but never
    // out of a layer that holds the keys (a dialog still fading in).
    QQuickItem* item = window_->activeFocusItem();
    QQuickItem* const first = item;
    QQuickItem* fence = first;
    while (fence && !fence->property("keyFence").toBool())
        fence = fence->parentItem();
    for (int step = 0; item && !seen(ringTarget(item) ? ringTarget(item) : item) && step < 10000; ++step) {
        QQuickItem* next = item->nextItemInFocusChain(forward);
        if (!next || next == item || next == first || (fence && !fence->isAncestorOf(next)))
            break;
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        item = window_->activeFocusItem();
    }
    landed();
}

void KeyFocus::landed()
{
    setByKeys(true);
    focusChanged();
    if (target_)
        bringIntoView(target_);
    follow();
}

void KeyFocus::deliverEnter(QEvent* event)
{
    QPointer<QQuickItem> focused = window_->activeFocusItem();
    delivering_ = true;
    QCoreApplication::sendEvent(window_, event);
    delivering_ = false;
    // Nothing took the Enter: on a control (not a text, where Space is a
    // character) it does what Space does.
    if (event->isAccepted() || !window_ || !focused || focused != window_->activeFocusItem() || textEditor(focused)
        || !focused->isEnabled() || focused == window_->contentItem())
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    delivering_ = true;
    QCoreApplication::sendEvent(window_, &press);
    if (window_)
        QCoreApplication::sendEvent(window_, &release);
    delivering_ = false;
}

void KeyFocus::setByKeys(bool byKeys)
{
    if (byKeys_ == byKeys)
        return;
    byKeys_ = byKeys;
    follow();
    Q_EMIT changed();
}

void KeyFocus::focusChanged()
{
    QQuickItem* target = window_ ? ringTarget(window_->activeFocusItem()) : nullptr;
    if (stepping_ && target && !textEditor(window_->activeFocusItem()))
        setByKeys(true);
    if (target_ == target)
        return;
    target_ = target;
    follow();
    Q_EMIT changed();
}

void KeyFocus::follow()
{
    QRectF rect;
    QRectF clip;
    double radius = 0;
    if (byKeys_ && target_ && window_ && seen(target_)) {
        QQuickItem* shape = ringShape(target_);
        rect = shape->mapRectToScene(QRectF(0, 0, shape->width(), shape->height()));
        bool known = false;
        radius = shape->property("radius").toDouble(&known);
        if (!known)
            radius = 8;
        radius = std::min(radius, std::min(rect.width(), rect.height()) / 2) + ringGap;
        // The ring may reach a little past what clips the item, no further.
        clip = QRectF(0, 0, window_->width(), window_->height());
        for (QQuickItem* up = target_->parentItem(); up; up = up->parentItem()) {
            if (up->clip())
                clip &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
        const qreal reach = ringGap + ringWidth;
        clip.adjust(-reach, -reach, reach, reach);
    }
    if (rect == targetRect_ && clip == clipRect_ && radius == targetRadius_)
        return;
    targetRect_ = rect;
    clipRect_ = clip;
    targetRadius_ = radius;
    Q_EMIT changed();
}

} // namespace tovra::pages::brand
