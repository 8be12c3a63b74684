/*
 * Holds posted messages in pending_ and moves them to shown_ one by one. message() enqueues and
 * calls processQueue(), which shows the head and starts a timer stored in timers_ under the
 * message's id. The timer's end or a cancel leads to removeMessage(), which calls processQueue()
 * again. busy_ holds the queue back meanwhile, so shown_ has at most one entry. Icon and accent
 * come from the text's words or the message's kind.
 */
#include "views/status_manager.h"

#include "common/print.h"
#include "common/utils.h"
#include "providers/global_state.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

bool containsAny(const QString& text, std::initializer_list<QStringView> words)
{
    for (const QStringView word : words)
        if (text.contains(word))
            return true;
    return false;
}

} // namespace

StatusManagerState::StatusManagerState(QObject* parent) : QObject(parent) { globalState().setStatusQueue(this); }

StatusManagerState::~StatusManagerState()
{
    // A newer instance may have registered itself since, and its registration must stay.
    if (globalState().statusQueue() == this)
        globalState().setStatusQueue(nullptr);
    for (QTimer* timer : std::as_const(timers_))
        delete timer;
    timers_.clear();
    pending_.clear();
}

void StatusManagerState::message(const QString& text, const std::optional<platform::MessageAction>& action,
                                 platform::MessageKind kind)
{
    // The fresh id, not the text, identifies a message, so the same text posted twice gives two
    // entries.
    pending_.enqueue(Message{utils().uuidV4(), text, action, kind});
    commonPrint().log(u"message: "_s + text, LogLevel::info);
    processQueue();
}

QVariantList StatusManagerState::shown() const
{
    QVariantList list;
    for (const Message& m : shown_)
        list.append(QVariantMap{{u"id"_s, m.id},
                                {u"text"_s, m.text},
                                {u"icon"_s, iconFor(m.text, m.kind)},
                                {u"accent"_s, accentFor(m.text, m.kind)},
                                {u"actionLabel"_s, m.action ? m.action->label : QString()}});
    return list;
}

void StatusManagerState::processQueue()
{
    // Returning while busy loses nothing: removeMessage() calls this again once the shown message
    // goes.
    if (busy_ || pending_.isEmpty())
        return;
    busy_ = true;
    const Message next = pending_.dequeue();
    shown_.append(next);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // Its whole time: a coarse timer may end it up to 5 % early.
    timer->setTimerType(Qt::PreciseTimer);
    const QString id = next.id;
    connect(timer, &QTimer::timeout, this, [this, id] { timeUp(id); });
    timers_.insert(id, timer);
    timer->start(duration);
    // Sent after the timer is stored: cancelMessage() finds a shown message by its timer, and a
    // slot may cancel from here.
    Q_EMIT shownChanged();
}

// The pointer leads into shown_ and holds until that list next changes.
StatusManagerState::Message* StatusManagerState::shownMessage(const QString& id)
{
    for (Message& m : shown_)
        if (m.id == id)
            return &m;
    return nullptr;
}

// On the early return the expired timer stays in timers_, where cardDrawn() can restart it and
// setDrawing(false) can find it.
void StatusManagerState::timeUp(const QString& id)
{
    const Message* m = shownMessage(id);
    // Not drawn yet by a view that draws: it waits for its first frame,
    // which starts its time again (cardDrawn).
    if (m && drawing_ && !m->drawn)
        return;
    removeMessage(id);
}

void StatusManagerState::cardDrawn(const QString& id)
{
    Message* m = shownMessage(id);
    if (!m || m->drawn)
        return;
    m->drawn = true;
    // Starting a running timer restarts it: with the default duration, a card first drawn 400 ms
    // after showing goes at about 3400 ms.
    if (QTimer* timer = timers_.value(id))
        timer->start(duration);
}

// When drawing ends, the loop walks a copy of the list, since removeMessage() changes shown_ and
// may already show the next message.
void StatusManagerState::setDrawing(bool drawing)
{
    if (drawing_ == drawing)
        return;
    drawing_ = drawing;
    Q_EMIT drawingChanged();
    // A message whose time ran out while it waited for a frame goes now.
    if (!drawing_)
        for (const Message& m : QList<Message>(shown_))
            if (const QTimer* timer = timers_.value(m.id); timer && !timer->isActive())
                removeMessage(m.id);
}

void StatusManagerState::removeMessage(const QString& id)
{
    // Stopped as well: a timer only marked for deletion can still fire.
    if (QTimer* timer = timers_.take(id)) {
        timer->stop();
        // Not deleted at once: this may run inside the timer's own timeout, whose lambda holds the
        // id in use here.
        timer->deleteLater();
    }
    // A message no longer shown leaves the one shown now, and the busy
    // flag that guards it, alone.
    if (!shownMessage(id))
        return;
    shown_.removeIf([&id](const Message& m) { return m.id == id; });
    // Cleared before processQueue(), which would otherwise return at once and leave the queue
    // standing.
    busy_ = false;
    // Views see an empty list here, before processQueue() announces the next message.
    Q_EMIT shownChanged();
    processQueue();
}

void StatusManagerState::cancelMessage(const QString& id)
{
    pending_.removeIf([&id](const Message& m) { return m.id == id; });
    if (timers_.contains(id))
        removeMessage(id);
}

void StatusManagerState::triggerAction(const QString& id)
{
    // Copied out first, because cancelMessage() drops the message that holds it.
    std::function<void()> callback;
    for (const Message& m : std::as_const(shown_))
        if (m.id == id && m.action)
            callback = m.action->onTriggered;
    cancelMessage(id);
    if (callback)
        callback();
}

// The topic is tested before the outcome, so "更新失败" gives "sync", not "priorityHigh".
QString StatusManagerState::iconForText(const QString& text)
{
    if (containsAny(text, {u"延迟", u"检测"}))
        return u"bolt"_s;
    if (containsAny(text, {u"更新", u"刷新", u"同步"}))
        return u"sync"_s;
    // "不可用" contains "可用", so it must be tested before the success words.
    if (text.contains(u"不可用"))
        return u"priorityHigh"_s;
    if (containsAny(text, {u"成功", u"完成", u"可用"}))
        return u"check"_s;
    if (containsAny(text, {u"失败", u"错误", u"超时"}))
        return u"priorityHigh"_s;
    return u"info"_s;
}

QString StatusManagerState::accentForText(const QString& text)
{
    if (containsAny(text, {u"失败", u"错误", u"超时", u"不可用"}))
        return u"error"_s;
    if (containsAny(text, {u"成功", u"完成", u"可用"}))
        return u"success"_s;
    return u"primary"_s;
}

QString StatusManagerState::iconFor(const QString& text, platform::MessageKind kind)
{
    const QString icon = iconForText(text);
    // With kind failure, "更新失败" keeps "sync" here, while accentFor() gives "error".
    if (kind == platform::MessageKind::byText || icon == u"bolt"_s || icon == u"sync"_s)
        return icon;
    switch (kind) {
    case platform::MessageKind::success:
        return u"check"_s;
    case platform::MessageKind::failure:
        return u"priorityHigh"_s;
    default:
        return u"info"_s;
    }
}

QString StatusManagerState::accentFor(const QString& text, platform::MessageKind kind)
{
    switch (kind) {
    case platform::MessageKind::success:
        return u"success"_s;
    case platform::MessageKind::failure:
        return u"error"_s;
    case platform::MessageKind::info:
        return u"primary"_s;
    case platform::MessageKind::byText:
        break;
    }
    return accentForText(text);
}

} // namespace tovra
