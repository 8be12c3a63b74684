#pragma once
// A dialog host without a window, for the flows' tests: each dialog a flow
// opens is recorded with its address and properties and stands as a plain
// object carrying those properties (the flow may change them while it is
// open). It is answered at once by `answer`, when that gives a value, or
// later by finish(); its limit, closeOpened() and the host's end give none,
// as with the real host.
#include "views/dialog_host.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace tovra::test {

class FakeDialogHost : public DialogHost {
public:
    struct Shown {
        QUrl url;
        QVariantMap properties;
        std::chrono::milliseconds limit;
        QPointer<QObject> dialog;
        QPointer<DialogWaiter> waiter;
    };

    // Made as QML makes a host that only opens dialogs: it never becomes
    // the message presenter.
    FakeDialogHost()
    {
        setPresenter(false);
        classBegin();
        componentComplete();
    }
    ~FakeDialogHost() override { closeOpened(); }

    QCoro::Task<std::optional<QVariant>> open(QUrl component, QVariantMap properties, std::chrono::milliseconds limit,
                                              std::function<void(QObject*)> created = {}) override
    {
        QPointer<QObject> dialog = new QObject(this);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            dialog->setProperty(it.key().toUtf8().constData(), it.value());
        auto waiter = std::make_unique<DialogWaiter>();
        shown.append({component, properties, limit, dialog, waiter.get()});
        const Shown entry = shown.last();
        if (created)
            created(dialog);
        std::optional<QVariant> result;
        if (std::optional<std::optional<QVariant>> given = answer ? answer(entry) : std::nullopt) {
            result = *given;
        } else {
            QTimer::singleShot(limit, waiter.get(), [w = waiter.get()] { w->finish(std::nullopt); });
            auto finished = qCoro(waiter.get(), &DialogWaiter::done);
            co_await std::move(finished);
            result = waiter->result;
        }
        delete dialog.data();
        co_return result;
    }

    void closeOpened() override
    {
        const QList<Shown> all = shown;
        for (const Shown& s : all)
            if (s.waiter)
                s.waiter->finish(std::nullopt);
    }

    // Ends the wait on the dialog at `index` with `value`.
    void finish(qsizetype index, std::optional<QVariant> value)
    {
        if (index < shown.size() && shown.at(index).waiter)
            shown.at(index).waiter->finish(std::move(value));
    }
    // The dialogs still open.
    int openCount() const
    {
        return int(std::count_if(shown.cbegin(), shown.cend(), [](const Shown& s) { return bool(s.waiter); }));
    }
    // The addresses opened so far, the file names alone.
    QStringList names() const
    {
        QStringList list;
        for (const Shown& s : shown)
            list.append(s.url.fileName());
        return list;
    }

    // Gives the answer of a dialog at once (none inside: dismissed), or
    // nothing to leave it open.
    std::function<std::optional<std::optional<QVariant>>(const Shown&)> answer;
    QList<Shown> shown;
};

} // namespace tovra::test
