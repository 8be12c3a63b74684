/*
 * Runs two kinds of dialog on one waiting scheme: a coroutine owns a DialogWaiter and suspends
 * until finish() stores a result and emits done. show() puts a request in open_, which dialogs()
 * presents to QML, and answer() or barrierTapped() ends it through close(). open() makes a QML
 * component instead, tracks it in opened_ and adds a time limit. Both lists hold guarded pointers
 * to the waiters, so a wait can outlast the host. The wait on done has to exist before anything
 * can call finish(), or the answer is lost.
 */
#include "views/dialog_host.h"

#include "providers/global_state.h"

#include "common/print.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

QString cssColour(const QColor& colour)
{
    // CSS takes the alpha as a whole percentage, so half-transparent black becomes
    // rgba(0,0,0,50%).
    return u"rgba(%1,%2,%3,%4%)"_s.arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(qRound(colour.alphaF() * 100));
}

} // namespace

QString richTextOf(const QList<platform::TextSpan>& spans, const SpanColours& colours)
{
    using Style = platform::TextSpan::Style;
    const auto css = [&](Style style) -> QString {
        switch (style) {
        case Style::plain:
            break;
        case Style::headline:
            return u"font-size:24px"_s;
        case Style::emphasis:
            return u"color:"_s + cssColour(colours.error) + u";font-weight:800"_s;
        case Style::muted:
            return u"color:"_s + cssColour(colours.muted) + u";font-size:12px"_s;
        case Style::link:
            return u"color:"_s + cssColour(colours.primary) + u";text-decoration:underline"_s;
        }
        return {};
    };
    QString html = u"<div style=\"white-space:pre-wrap\">"_s;
    for (const platform::TextSpan& span : spans) {
        // Escaping comes before the break tags are added; the other way round the tags would be
        // escaped too and show as text.
        QString text = span.text.toHtmlEscaped();
        // The pair collapses first, so a Windows line end leaves no stray carriage return beside
        // its break.
        text.replace(u"\r\n"_s, u"\n"_s);
        text.replace(u'\n', u"<br>"_s);
        const QString style = css(span.style);
        html += style.isEmpty() ? text : u"<span style=\""_s + style + u"\">"_s + text + u"</span>"_s;
    }
    return html + u"</div>"_s;
}

void DialogWaiter::answered(const QVariant& value)
{
    QVariant answer = value;
    // QML can deliver a var wrapped in a QJSValue. Unwrapped, undefined and null are both
    // recognised below as no answer.
    if (answer.metaType() == QMetaType::fromType<QJSValue>())
        answer = answer.value<QJSValue>().toVariant();
    if (!answer.isValid() || answer.isNull())
        finish(std::nullopt);
    else
        finish(std::move(answer));
}

DialogHost::DialogHost(QObject* parent) : QObject(parent)
{
    // Kept so that classBegin() can put the earlier presenter back when QML is the maker.
    previous_ = globalState().dialogPresenter();
    globalState().setDialogPresenter(this);
}

DialogHost::~DialogHost()
{
    // Clears the slot only while this host fills it, so another presenter that took over stays
    // registered.
    if (globalState().dialogPresenter() == this)
        globalState().setDialogPresenter(nullptr);
    // Whoever waits on a dialog learns that it is gone.
    const QList<Open> left = std::exchange(open_, {});
    // The member list is already empty here, so whatever runs on done finds no half-closed entries
    // in the host.
    for (const Open& o : left)
        if (o.waiter)
            o.waiter->finish(std::nullopt);
    const auto made = std::exchange(opened_, {});
    for (const auto& [dialog, waiter] : made) {
        // The dialog goes before its wait ends, so open() finds its guard null afterwards and
        // skips close and deleteLater.
        delete dialog.data();
        if (waiter)
            waiter->finish(std::nullopt);
    }
}

void DialogHost::classBegin()
{
    // Made by QML: the presenter only once its properties say so; the one
    // before stays until then (nothing ran between the constructor and here).
    if (globalState().dialogPresenter() == this)
        globalState().setDialogPresenter(previous_);
}

void DialogHost::componentComplete()
{
    // QML has set the properties by now; with presenter false, the one restored in classBegin()
    // stays.
    if (presenter_)
        globalState().setDialogPresenter(this);
    previous_ = nullptr;
}

QCoro::Task<std::optional<QVariant>> DialogHost::open(QUrl component, QVariantMap properties,
                                                      std::chrono::milliseconds limit,
                                                      std::function<void(QObject*)> created)
{
    QObject* parent = dialogParent_;
    // Without a parent that belongs to a QML engine the call ends at once with no answer, instead
    // of waiting out the limit.
    QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
    if (!engine) {
        commonPrint().log(u"dialog "_s + component.toString() + u": no window to show it in"_s, LogLevel::warning);
        co_return std::nullopt;
    }
    QQmlComponent maker(engine, component);
    // Readiness is tested right after construction, so a component that is still loading counts as
    // a failure as well.
    QObject* dialog = maker.isReady() ? maker.beginCreate(qmlContext(parent)) : nullptr;
    if (!dialog) {
        commonPrint().log(u"dialog "_s + component.toString() + u": "_s + maker.errorString(), LogLevel::warning);
        co_return std::nullopt;
    }
    // Made as QML's createObject(parent, properties) makes it: owned by the
    // parent, its bindings evaluated inside it.
    dialog->setParent(parent);
    // Set between beginCreate and completeCreate, the properties are in place when bindings are
    // first evaluated and completion handlers run.
    maker.setInitialProperties(dialog, properties);
    maker.completeCreate();

    auto waiter = std::make_unique<DialogWaiter>();
    // The finished signal is declared in QML and unknown at compile time, hence the connection by
    // name.
    connect(dialog, SIGNAL(finished(QVariant)), waiter.get(), SLOT(answered(QVariant)));
    opened_.append({dialog, waiter.get()});
    // The host and the dialog can each be destroyed during the wait, so both are reached through
    // guards afterwards.
    QPointer self{this};
    QPointer<QObject> shown{dialog};
    if (created)
        created(dialog);
    // The limit ends the wait as a dismissal would, and closes the dialog.
    bool timedOut = false;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    // The flag is set before the wait ends, because a timeout and a dismissal leave the same empty
    // result and only the flag tells them apart.
    connect(&limitTimer, &QTimer::timeout, waiter.get(), [&timedOut, w = waiter.get()] {
        timedOut = true;
        w->finish(std::nullopt);
    });
    limitTimer.start(limit);
    // Listening starts before the dialog opens, since a dialog may finish while its open() is
    // still running.
    auto finished = qCoro(waiter.get(), &DialogWaiter::done);
    if (shown)
        QMetaObject::invokeMethod(dialog, "open");
    co_await std::move(finished);
    limitTimer.stop();
    // This says only that the limit did not pass: a dismissal counts as answered too, and its
    // result is still empty.
    const bool answered = !timedOut;
    if (self)
        opened_.removeIf([&](const auto& entry) { return entry.first == shown || !entry.first; });
    // Destroyed once its own handlers of the close have run.
    if (shown) {
        // After a timeout the dialog is still showing; in the other cases it has finished or
        // closeOpened() closes it.
        if (!answered)
            QMetaObject::invokeMethod(shown.data(), "close");
        shown->deleteLater();
    }
    co_return answered ? waiter->result : std::nullopt;
}

void DialogHost::closeOpened()
{
    // Each wait ends first, so a dialog's own close handlers answer nobody.
    const auto made = opened_;
    // The loop walks a copy, because a wait that ends makes open() remove its entry from opened_.
    for (const auto& [dialog, waiter] : made) {
        if (waiter)
            waiter->finish(std::nullopt);
        if (dialog)
            QMetaObject::invokeMethod(dialog.data(), "close");
    }
}

QCoro::Task<std::optional<QVariant>> DialogHost::show(platform::DialogRequest request)
{
    // Ids count up and are not reused, so a late tap on a dialog already closed matches no entry.
    const int id = nextId_++;
    auto waiter = std::make_unique<DialogWaiter>();
    auto finished = qCoro(waiter.get(), &DialogWaiter::done);
    open_.append(Open{id, std::move(request), waiter.get()});
    Q_EMIT dialogsChanged();
    co_await finished;
    co_return waiter->result;
}

QVariantList DialogHost::dialogs() const
{
    QVariantList list;
    for (const Open& o : open_) {
        QVariantList buttons;
        // A danger button comes out as both filled and danger, a text button as neither.
        for (const platform::DialogButton& b : o.request.buttons)
            buttons.append(QVariantMap{{u"label"_s, b.label},
                                       {u"filled"_s, b.style != platform::DialogButton::Style::text},
                                       {u"danger"_s, b.style == platform::DialogButton::Style::danger}});
        list.append(QVariantMap{{u"id"_s, o.id},
                                {u"title"_s, o.request.title},
                                {u"body"_s, o.request.body},
                                {u"styled"_s, !o.request.spans.isEmpty()},
                                {u"dismissible"_s, o.request.dismissible},
                                {u"icon"_s, o.request.icon},
                                {u"accent"_s, o.request.accent},
                                {u"maxWidth"_s, o.request.maxWidth},
                                {u"padding"_s, QVariantMap{{u"left"_s, o.request.padding.left()},
                                                           {u"top"_s, o.request.padding.top()},
                                                           {u"right"_s, o.request.padding.right()},
                                                           {u"bottom"_s, o.request.padding.bottom()}}},
                                {u"buttons"_s, buttons}});
    }
    return list;
}

void DialogHost::answer(int id, int index)
{
    for (const Open& o : std::as_const(open_)) {
        if (o.id != id)
            continue;
        // An index outside the buttons leaves the dialog open: with two buttons, only 0 and 1
        // answer.
        if (index < 0 || index >= o.request.buttons.size())
            return;
        // close() removes the entry that o refers to, so the loop must end right after it.
        close(id, o.request.buttons.at(index).value);
        return;
    }
}

void DialogHost::barrierTapped(int id)
{
    for (const Open& o : std::as_const(open_))
        if (o.id == id && o.request.dismissible) {
            close(id, std::nullopt);
            return;
        }
}

QString DialogHost::styledBody(int id, const QColor& primary, const QColor& error, const QColor& muted) const
{
    for (const Open& o : open_)
        if (o.id == id)
            return o.request.spans.isEmpty() ? QString() : richTextOf(o.request.spans, {primary, error, muted});
    return {};
}

void DialogHost::close(int id, std::optional<QVariant> value)
{
    // The waiter is fetched before its entry goes and finished last, so whoever resumes finds the
    // dialog already gone from the list.
    QPointer<DialogWaiter> waiter;
    for (const Open& o : std::as_const(open_))
        if (o.id == id)
            waiter = o.waiter;
    open_.removeIf([id](const Open& o) { return o.id == id; });
    Q_EMIT dialogsChanged();
    if (waiter)
        waiter->finish(std::move(value));
}

} // namespace tovra
