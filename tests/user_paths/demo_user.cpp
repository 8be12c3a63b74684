#include "user_paths/demo_user.h"

#include "client_run.h"

#include "common/app_path.h"
#include "core/core_controller.h"
#include "providers/service_cells.h"
#include "providers/state_container.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "views/status_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tovra::test {

namespace {

// Shown as a user sees it: visible, not faded out, with a size.
bool seen(const QQuickItem* item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->opacity() <= 0.01)
            return false;
    return true;
}

void collect(QQuickItem* from, const QString& name, const QString& text, QList<QQuickItem*>& out)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName() == name && seen(from) && (text.isEmpty() || from->property("text").toString() == text))
        out.append(from);
    for (QQuickItem* child : from->childItems())
        collect(child, name, text, out);
}

// Whether `inner` is `outer` or lies inside it.
bool within(const QQuickItem* inner, const QQuickItem* outer)
{
    return inner == outer || outer->isAncestorOf(inner);
}

QList<QQuickItem*> inPaintOrder(const QQuickItem* item)
{
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

// The class an item's type is built on, past the types QML declares on it.
const char* builtOn(const QQuickItem* item)
{
    const QMetaObject* type = item->metaObject();
    while (type->superClass() && std::strstr(type->className(), "_QML_"))
        type = type->superClass();
    return type->className();
}

// What a press at `scenePoint` meets first, from the top: an item that
// takes the left button there, or `target` (or a part of it, when one is
// given) under the point. A plain item with pointer handlers only watches
// a press, and the popups' overlay holds presses only for a modal popup,
// which `blockingPopup` answers for; both are looked through. An item takes
// presses at any opacity, so a scrim fading out still catches them.
QQuickItem* firstMetAt(QQuickItem* item, QPointF scenePoint, const QQuickItem* target)
{
    if (!item->isVisible())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    if (item->clip() && !item->contains(local))
        return nullptr;
    const QList<QQuickItem*> children = inPaintOrder(item);
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem* met = firstMetAt(*child, scenePoint, target))
            return met;
    if (!item->contains(local))
        return nullptr;
    if (target && within(item, target))
        return item;
    // A mouse area's own "enabled" switches only its presses off, not its
    // item's.
    const bool takes = item->isEnabled() && item->property("enabled").toBool()
                       && (item->acceptedMouseButtons() & Qt::LeftButton) && !item->inherits("QQuickOverlay")
                       && qstrcmp(builtOn(item), "QQuickItem") != 0;
    return takes ? item : nullptr;
}

// A popup that keeps a press from `target`: one coming or going (its
// transition runs, and it may still hold presses), or a modal one open
// above the target. The popups' items lie in the overlay, in the order they
// stack; each is the visual parent of its popup's content.
QObject* blockingPopup(QQuickWindow* window, const QQuickItem* target)
{
    QHash<const QQuickItem*, QObject*> popupOf;
    for (QObject* object : window->findChildren<QObject*>())
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            if (auto* content = object->property("contentItem").value<QQuickItem*>(); content && content->parentItem())
                popupOf.insert(content->parentItem(), object);
    for (QQuickItem* overlay : window->contentItem()->childItems()) {
        if (!overlay->inherits("QQuickOverlay"))
            continue;
        const QList<QQuickItem*> popupItems = inPaintOrder(overlay);
        for (auto item = popupItems.crbegin(); item != popupItems.crend(); ++item) {
            QObject* popup = popupOf.value(*item);
            if (!popup)
                continue;
            if (!popup->property("opened").toBool())
                return popup;
            if (within(target, *item))
                return nullptr;
            if (popup->property("modal").toBool())
                return popup;
        }
    }
    return nullptr;
}

QString describe(const QObject* object)
{
    if (!object)
        return u"nothing"_s;
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                          : u"%1 (%2)"_s.arg(name, QString::fromLatin1(object->metaObject()->className()));
}

// Which item held the press that a release ends: read from the release
// before the window delivers it.
class PressHolder : public QObject {
public:
    QPointer<QObject> holder;
    bool released = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !released) {
            released = true;
            QObject* grabber = static_cast<QMouseEvent*>(event)->exclusivePointGrabber();
            // A pointer handler grabs for its item.
            if (grabber && !grabber->isWidgetType() && !qobject_cast<QQuickItem*>(grabber))
                grabber = grabber->parent();
            holder = grabber;
        }
        return QObject::eventFilter(watched, event);
    }
};

QQuickItem* flickableAround(QQuickItem* item)
{
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return up;
    return nullptr;
}

} // namespace

DemoUser::DemoUser() = default;

DemoUser::~DemoUser()
{
    // The stand-in core goes with the run: it is the helper's child or the
    // run's own.
    if (run_ && run_->cells())
        runTask(run_->cells()->read(coreControllerProvider())->destroy());
    run_.reset();
    paths_.reset();
}

bool DemoUser::inDemo() { return !qEnvironmentVariableIsEmpty("TOVRA_DEMO_STATE"); }
bool DemoUser::demoHelperRuns() { return qEnvironmentVariable("TOVRA_DEMO_HELPER") == u"1"_s; }

QString DemoUser::start()
{
    // The demo's home (its environment names the folders), with the stand-in
    // core and the bridge library of the installation folder.
    const QString bin = qEnvironmentVariable("TOVRA_BIN_DIR");
    if (bin.isEmpty())
        return u"TOVRA_BIN_DIR is not set"_s;
    qputenv("TOVRA_QUOR_API_DIR", bin.toUtf8());
    const AppPath platform = AppPath::fromPlatform();
    paths_ = std::make_unique<ScopedAppPath>(AppPath(platform.homeDirPath(), platform.tempDirPath(), bin));

    run_ = std::make_unique<ClientRun>(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    if (const std::optional<int> ended = run_->start({}))
        return u"the start-up ended with code %1"_s.arg(*ended);
    if (!run_->initError().isEmpty())
        return u"the start-up failed: "_s + run_->initError();
    if (!waitUntil([&] { return run_->isAttached(); }, hangGuard))
        return u"no attach within %1 ms"_s.arg(hangGuard.count());
    watchToasts();
    QQuickWindow* frame = window();
    if (!frame)
        return u"no window"_s;
    // The keys go where the focus is: to the window the user looks at.
    frame->requestActivate();
    if (!waitUntil([frame] { return frame->isActive(); }, hangGuard))
        return u"the window did not become active"_s;
    return {};
}

QQuickWindow* DemoUser::window() const { return run_ ? run_->window() : nullptr; }

void DemoUser::watchToasts()
{
    StatusManagerState* queue = run_->toasts();
    if (!queue)
        return;
    const auto look = [this, queue] {
        for (const QVariant& entry : queue->shown()) {
            const QVariantMap card = entry.toMap();
            const QString id = card.value(u"id"_s).toString();
            if (seenToastIds_.contains(id))
                continue;
            seenToastIds_.append(id);
            toasts_.append(card.value(u"text"_s).toString());
        }
    };
    QObject::connect(queue, &StatusManagerState::shownChanged, queue, look);
    look();
}

QList<QQuickItem*> DemoUser::shownItems(const QString& name, const QString& text) const
{
    QList<QQuickItem*> out;
    if (QQuickWindow* frame = window())
        collect(frame->contentItem(), name, text, out);
    return out;
}

QQuickItem* DemoUser::shown(const QString& name, const QString& text) const
{
    const QList<QQuickItem*> items = shownItems(name, text);
    return items.isEmpty() ? nullptr : items.constLast();
}

QQuickItem* DemoUser::waitShown(const QString& name, std::chrono::milliseconds limit, const QString& text)
{
    QQuickItem* item = nullptr;
    waitUntil([&] { return (item = shown(name, text)) != nullptr; }, limit);
    return item;
}

bool DemoUser::waitGone(const QString& name, std::chrono::milliseconds limit)
{
    return waitUntil([&] { return shown(name) == nullptr; }, limit);
}

QString DemoUser::textOf(const QString& name, const char* property) const
{
    QQuickItem* item = shown(name);
    return item ? item->property(property).toString() : QString();
}

// At rest: the same place in the window, at full opacity, for 150 ms.
bool DemoUser::atRest(QQuickItem* item)
{
    QPointer<QQuickItem> watched = item;
    QRectF last;
    QElapsedTimer still;
    still.start();
    return waitUntil(
        [&] {
            if (!watched)
                return false;
            qreal opacity = 1;
            for (const QQuickItem* up = watched; up; up = up->parentItem())
                opacity *= up->opacity();
            const QRectF now = watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height()));
            if (now != last || opacity < 0.99) {
                last = now;
                still.restart();
            }
            return still.elapsed() >= 150;
        },
        hangGuard);
}

bool DemoUser::scrollIntoView(QQuickItem* item)
{
    QQuickItem* view = flickableAround(item);
    if (!view)
        return true;
    QPointer<QQuickItem> watched = item;
    const auto inside = [&] {
        const QRectF at = watched->mapRectToItem(view, QRectF(0, 0, watched->width(), watched->height()));
        return at.top() >= 0 && at.bottom() <= view->height();
    };
    QElapsedTimer took;
    took.start();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    while (watched && !inside()) {
        if (took.elapsed() > hangGuard.count())
            return false;
        const QRectF at = watched->mapRectToItem(view, QRectF(0, 0, watched->width(), watched->height()));
        // One notch of the wheel at the view's centre, towards the item.
        const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        const int notch = at.top() < 0 ? 120 : -120;
        QWheelEvent wheel(centre, window()->mapToGlobal(centre.toPoint()), {}, {0, notch}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The view reads a scroll's speed from the events' times.
        wheel.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(window(), &wheel);
        waitUntil([] { return false; }, 60ms);
    }
    return watched != nullptr && (!view->property("moving").isValid() || atRest(watched));
}

bool DemoUser::click(QQuickItem* item)
{
    failure_.clear();
    QPointer<QQuickItem> target = item;
    if (!target) {
        failure_ = u"nothing to click"_s;
        return false;
    }
    // An input takes the click on its text field.
    if (auto* field = target->property("field").value<QQuickItem*>())
        target = field;
    if (!scrollIntoView(target)) {
        failure_ = u"could not scroll %1 into view"_s.arg(target ? target->objectName() : QString());
        return false;
    }
    if (!waitUntil([&] { return target && target->isEnabled(); }, hangGuard)) {
        failure_ = u"%1 stayed disabled"_s.arg(target ? target->objectName() : QString());
        return false;
    }
    if (!atRest(target)) {
        failure_ = u"%1 did not come to rest"_s.arg(target ? target->objectName() : QString());
        return false;
    }
    // Nothing over it takes the press: a popup or a route coming or going
    // holds presses until its transition ends, which on a loaded machine can
    // be long after the target itself is at rest.
    QQuickItem* root = window()->contentItem();
    const auto centre = [&] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
    QObject* cover = nullptr;
    if (!waitUntil(
            [&] {
                if (!target)
                    return false;
                cover = blockingPopup(window(), target);
                if (cover)
                    return false;
                // The target or a part of it, or the control it is a part of.
                QQuickItem* met = firstMetAt(root, centre(), target);
                if (met && (within(met, target) || within(target, met)))
                    return true;
                cover = met;
                return false;
            },
            hangGuard)) {
        failure_ = cover ? u"%1 stayed covered by %2"_s.arg(target ? target->objectName() : QString(), describe(cover))
                         : u"a press at the centre of %1 meets nothing"_s.arg(target ? target->objectName() : QString());
        return false;
    }
    const QPoint at = centre().toPoint();
    // The item under the target that takes the press when the target lets
    // it through (a list's press area under its rows).
    QQuickItem* through = firstMetAt(root, at, nullptr);
    PressHolder held;
    window()->installEventFilter(&held);
    QTest::mouseMove(window(), at);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
    window()->removeEventFilter(&held);
    // A control that hides itself on the press lets go of it; one that
    // held it must be the target, a part of it, the control it is part of or
    // what takes presses under it.
    if (auto* holder = qobject_cast<QQuickItem*>(held.holder.data());
        holder && target && holder != through && !within(holder, target) && !within(target, holder)) {
        failure_ = u"the click on %1 went to %2"_s.arg(target->objectName(), describe(holder));
        return false;
    }
    return true;
}

bool DemoUser::click(const QString& name, const QString& text, std::chrono::milliseconds limit)
{
    QQuickItem* item = waitShown(name, limit, text);
    if (!item) {
        failure_ = u"no %1%2 shown within %3 ms"_s.arg(name, text.isEmpty() ? QString() : u" \""_s + text + u'"')
                       .arg(limit.count());
        return false;
    }
    return click(item);
}

bool DemoUser::typeInto(const QString& name, const QString& text)
{
    if (!click(name))
        return false;
    QQuickItem* item = shown(name);
    auto* field = item ? item->property("field").value<QQuickItem*>() : nullptr;
    QQuickItem* input = field ? field : item;
    if (!waitUntil([input] { return input && input->hasActiveFocus(); }, hangGuard)) {
        failure_ = name + u" took no focus"_s;
        return false;
    }
    typeKeys(text);
    return true;
}

void DemoUser::typeKeys(const QString& text)
{
    // One key at a time, as typed (printable ASCII).
    for (const QChar c : text)
        QTest::keyClick(window(), c.toLatin1());
}

bool DemoUser::signIn(const QString& email, const QString& password)
{
    if (!waitShown(u"loginCard"_s)) {
        failure_ = u"no sign-in view"_s;
        return false;
    }
    if (!typeInto(u"email"_s, email) || !typeInto(u"password"_s, password) || !click(u"login"_s))
        return false;
    if (!waitShown(u"homePage"_s)) {
        failure_ = u"no home page after the sign-in"_s;
        return false;
    }
    // The demo's one notice shows once a run, after its first sign-in; it
    // may take long to come, and must not cover what the path clicks next.
    if (noticeSeen_)
        return true;
    noticeSeen_ = true;
    if (waitShown(u"noticeClose"_s) && !(click(u"noticeClose"_s) && waitGone(u"noticeBody"_s))) {
        failure_ = u"the notice did not close: "_s + failure_;
        return false;
    }
    return true;
}

QString DemoUser::textInside(const QString& container, const QString& name) const
{
    QQuickItem* outer = shown(container);
    for (QQuickItem* item : outer ? shownItems(name) : QList<QQuickItem*>())
        if (within(item, outer))
            return item->property("text").toString();
    return {};
}

QString DemoUser::shownNode() const { return textInside(u"nodeRow"_s, u"rowValue"_s); }

bool DemoUser::waitNodesShown()
{
    if (waitUntil([&] {
            const QString node = shownNode();
            return node == u"自动选择"_s || node.contains(u"演示节点"_s);
        }))
        return true;
    failure_ = u"the node row names no node of the demo: \"%1\""_s.arg(shownNode());
    return false;
}

bool DemoUser::connect()
{
    if (!click(u"connectButton"_s))
        return false;
    if (!waitUntil([&] {
            QQuickItem* button = shown(u"connectButton"_s);
            return button && button->property("connected").toBool() && !button->property("busy").toBool();
        })) {
        failure_ = u"not connected"_s;
        return false;
    }
    return true;
}

bool DemoUser::waitToast(const QString& text, std::chrono::milliseconds limit)
{
    return waitUntil([&] { return toasts_.contains(text); }, limit);
}

QList<QByteArray> DemoUser::coreRequests() const
{
    QFile file(qEnvironmentVariable("TOVRA_FAKE_CORE_RECORD"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the lines the core has ended: the text after the last line break
    // is a line still being written, and no entry stands for it (a count of
    // the requests is where the next one will be).
    QByteArray all = file.readAll();
    all.truncate(all.lastIndexOf('\n') + 1);
    QList<QByteArray> lines = all.split('\n');
    lines.removeLast();
    return lines;
}

QList<QByteArray> DemoUser::coreRequestsOf(const char* method) const
{
    QList<QByteArray> out;
    for (const QByteArray& line : coreRequests()) {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        if (request.value(u"method"_s).toString() != QLatin1String(method))
            continue;
        const QJsonValue data = request.value(u"data"_s);
        if (data.isString())
            out.append(data.toString().toUtf8());
        else
            out.append(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    }
    return out;
}

QStringList DemoUser::setupDocuments() const
{
    QStringList out;
    for (const QByteArray& data : coreRequestsOf("setupConfig"))
        out.append(QJsonDocument::fromJson(data).object().value(u"config"_s).toString());
    return out;
}

} // namespace tovra::test
