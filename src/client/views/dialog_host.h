#pragma once
// The client's dialogs: while it exists it is the dialog presenter, and QML
// draws one CommonDialog per entry of `dialogs`, the last on top:
//
//   DialogHost { id: dialogs }
//   Repeater { model: dialogs.dialogs; CommonDialogFrame { ... } }
//
// A button answers with its value, a barrier tap on a dismissible dialog with
// none. When the host goes, the dialogs still open are closed with none.
//
// It also opens the dialogs a page's flow waits on: a QML component (a
// dialog with open() and `signal finished(var result)`) made by its URL with
// properties inside `dialogParent`, awaited with a time limit:
//
//   DialogHost { id: shellDialogs; presenter: false; dialogParent: themed }
//
//   auto showing = dialogs.open(url, {{u"notice"_s, notice}}, 60min);
//   std::optional<QVariant> answer = co_await std::move(showing);
#include "platform/desktop/dialog_presenter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace tovra {

// The colours a dialog's styled text is drawn in.
struct SpanColours {
    QColor primary;
    QColor error;
    QColor muted;
};
// The styled pieces as rich text. Each piece's text is escaped, so nothing
// in it is read as markup (an address or a release note from outside shows
// as written); its line breaks and runs of spaces are kept.
QString richTextOf(const QList<platform::TextSpan>& spans, const SpanColours& colours);

// One shown dialog's answer. It is not the host's child: the one waiting
// learns the answer even when the host is gone.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<QVariant> result;
    void finish(std::optional<QVariant> value)
    {
        result = std::move(value);
        Q_EMIT done();
    }
public Q_SLOTS:
    // A QML dialog's `finished(var)`: undefined is no answer.
    void answered(const QVariant& value);
Q_SIGNALS:
    void done();
};

class DialogHost : public QObject, public QQmlParserStatus, public platform::DialogPresenter {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Maps {id, title, body, styled, dismissible, buttons: [{label, filled}]};
    // a styled body is drawn from styledBody().
    Q_PROPERTY(QVariantList dialogs READ dialogs NOTIFY dialogsChanged)
    // Whether it is the client's dialog presenter (the frame's host is; a
    // host that only opens a page's dialogs is not). Read when made.
    Q_PROPERTY(bool presenter READ presenter WRITE setPresenter)
    // The item open() makes its dialogs in: their window, theme and owner.
    Q_PROPERTY(QObject* dialogParent READ dialogParent WRITE setDialogParent)

public:
    // Made in C++, it is the presenter at once; made in QML, once complete
    // when `presenter` is true.
    explicit DialogHost(QObject* parent = nullptr);
    ~DialogHost() override;

    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override;
    QVariantList dialogs() const;

    // Opens the dialog component at `component` with `properties` inside
    // dialogParent and waits until it finishes: its answer, or none when it
    // was dismissed, could not be made, `limit` passed (it is closed then),
    // or this host went. `created`, when given, sees the dialog once it is
    // made, before it opens. (Virtual so that a flow's tests can answer in
    // place of a window.)
    virtual QCoro::Task<std::optional<QVariant>> open(QUrl component, QVariantMap properties,
                                                      std::chrono::milliseconds limit,
                                                      std::function<void(QObject*)> created = {});
    // The dialogs open() made that are still open.
    int openedCount() const { return int(opened_.size()); }
    // Closes every dialog open() made: each wait ends with none, as for a
    // dismissal (the owner of the flows that opened them has gone).
    virtual void closeOpened();

    bool presenter() const { return presenter_; }
    void setPresenter(bool presenter) { presenter_ = presenter; }
    QObject* dialogParent() const { return dialogParent_; }
    void setDialogParent(QObject* parent) { dialogParent_ = parent; }

    void classBegin() override;
    void componentComplete() override;

    // Closes the dialog with the value of its button at `index`.
    Q_INVOKABLE void answer(int id, int index);
    // A barrier tap: closes it with no value when it is dismissible.
    Q_INVOKABLE void barrierTapped(int id);
    // The styled body of the open dialog `id` as rich text in these colours
    // (empty when it has none).
    Q_INVOKABLE QString styledBody(int id, const QColor& primary, const QColor& error, const QColor& muted) const;

Q_SIGNALS:
    void dialogsChanged();

private:
    struct Open {
        int id;
        platform::DialogRequest request;
        QPointer<DialogWaiter> waiter;
    };
    void close(int id, std::optional<QVariant> value);

    QList<Open> open_;
    int nextId_ = 1;
    bool presenter_ = true;
    platform::DialogPresenter* previous_ = nullptr;
    QPointer<QObject> dialogParent_;
    // The dialogs open() made, each with the one waiting on it.
    QList<QPair<QPointer<QObject>, QPointer<DialogWaiter>>> opened_;
};

} // namespace tovra
