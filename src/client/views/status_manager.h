#pragma once
// The toast's queue: messages are shown one at a time, each for 3 s, in the
// order posted; cancelling the shown one (a swipe) moves on at once. While it
// exists it is the client's status-message queue, so QML mounts it once
// around the window content:
//
//   StatusManagerState { id: toasts }
//   Repeater { model: toasts.shown; NotifierCard { text: modelData.text } }
#include "platform/desktop/status_message_queue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QTimer;

namespace tovra {

class StatusManagerState : public QObject, public platform::StatusMessageQueue {
    Q_OBJECT
    QML_ELEMENT
    // The message shown, as a list of at most one map {id, text, icon,
    // accent, actionLabel}; replaced, never changed in place.
    Q_PROPERTY(QVariantList shown READ shown NOTIFY shownChanged)
    // Whether a view on screen draws the shown message. While it does, a
    // message's 3 s run from the first frame that draws its card: a window
    // that draws late (a busy thread, a slow frame) still shows each
    // message for its whole time. Without one the time runs from showing.
    Q_PROPERTY(bool drawing READ drawing WRITE setDrawing NOTIFY drawingChanged)

public:
    // Becomes the client's status-message queue until it goes.
    explicit StatusManagerState(QObject* parent = nullptr);
    ~StatusManagerState() override;

    void message(const QString& text, const std::optional<platform::MessageAction>& action,
                 platform::MessageKind kind = platform::MessageKind::byText) override;
    QVariantList shown() const;
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    bool drawing() const { return drawing_; }
    void setDrawing(bool drawing);

    // The view drew the card of the message for the first time: its time
    // starts over from now. Later calls, and ids not shown, change nothing.
    Q_INVOKABLE void cardDrawn(const QString& id);

    // Drops the message from the queue, or when shown removes it and shows
    // the next one at once.
    Q_INVOKABLE void cancelMessage(const QString& id);
    // The card's action button: the message is cancelled, then its action runs.
    Q_INVOKABLE void triggerAction(const QString& id);

    // The icon of a text: "bolt", "sync", "priorityHigh", "check" or "info".
    Q_INVOKABLE static QString iconForText(const QString& text);
    // The accent of a text: "error", "success" or "primary".
    Q_INVOKABLE static QString accentForText(const QString& text);
    // The same for a message of a kind: byText reads the text; another kind
    // decides the colour and the check or exclamation mark, while the topic
    // icons of the text (delay, refresh) stay.
    static QString iconFor(const QString& text, platform::MessageKind kind);
    static QString accentFor(const QString& text, platform::MessageKind kind);

    // How long each message stays (tests shorten it).
    std::chrono::milliseconds duration{3000};

Q_SIGNALS:
    void shownChanged();
    void drawingChanged();

private:
    struct Message {
        QString id;
        QString text;
        std::optional<platform::MessageAction> action;
        platform::MessageKind kind = platform::MessageKind::byText;
        bool drawn = false;
    };
    void processQueue();
    void removeMessage(const QString& id);
    // The removal timer of the shown message ran out.
    void timeUp(const QString& id);
    Message* shownMessage(const QString& id);

    QQueue<Message> pending_;
    QList<Message> shown_;
    QHash<QString, QTimer*> timers_;
    bool busy_ = false;
    bool drawing_ = false;
};

} // namespace tovra
