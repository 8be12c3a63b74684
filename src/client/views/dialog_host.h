#pragma once
// The client's dialogs: while it exists it is the dialog presenter, and QML
// draws one CommonDialog per entry of `dialogs`, the last on top:
//
//   DialogHost { id: dialogs }
//   Repeater { model: dialogs.dialogs; CommonDialogFrame { ... } }
//
// A button answers with its value, a barrier tap on a dismissible dialog with
// none. When the host goes, the dialogs still open are closed with none.
#include "platform/desktop/dialog_presenter.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tovra {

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
Q_SIGNALS:
    void done();
};

class DialogHost : public QObject, public platform::DialogPresenter {
    Q_OBJECT
    QML_ELEMENT
    // Maps {id, title, body, dismissible, buttons: [{label, filled}]}.
    Q_PROPERTY(QVariantList dialogs READ dialogs NOTIFY dialogsChanged)

public:
    explicit DialogHost(QObject* parent = nullptr);
    ~DialogHost() override;

    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override;
    QVariantList dialogs() const;

    // Closes the dialog with the value of its button at `index`.
    Q_INVOKABLE void answer(int id, int index);
    // A barrier tap: closes it with no value when it is dismissible.
    Q_INVOKABLE void barrierTapped(int id);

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
};

} // namespace tovra
