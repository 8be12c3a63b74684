#include "views/dialog_host.h"

#include "providers/global_state.h"

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace tovra {

DialogHost::DialogHost(QObject* parent) : QObject(parent) { globalState().setDialogPresenter(this); }

DialogHost::~DialogHost()
{
    if (globalState().dialogPresenter() == this)
        globalState().setDialogPresenter(nullptr);
    // Whoever waits on a dialog learns that it is gone.
    const QList<Open> left = std::exchange(open_, {});
    for (const Open& o : left)
        if (o.waiter)
            o.waiter->finish(std::nullopt);
}

QCoro::Task<std::optional<QVariant>> DialogHost::show(platform::DialogRequest request)
{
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
        for (const platform::DialogButton& b : o.request.buttons)
            buttons.append(
                QVariantMap{{u"label"_s, b.label}, {u"filled"_s, b.style == platform::DialogButton::Style::filled}});
        list.append(QVariantMap{{u"id"_s, o.id},
                                {u"title"_s, o.request.title},
                                {u"body"_s, o.request.body},
                                {u"dismissible"_s, o.request.dismissible},
                                {u"buttons"_s, buttons}});
    }
    return list;
}

void DialogHost::answer(int id, int index)
{
    for (const Open& o : std::as_const(open_)) {
        if (o.id != id)
            continue;
        if (index < 0 || index >= o.request.buttons.size())
            return;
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

void DialogHost::close(int id, std::optional<QVariant> value)
{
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
