#pragma once
// The base of a page's view model: the one C++ object a page binds to.
//
// A view model mirrors cells into properties and turns the page's requests
// into action calls; it holds no state of its own beyond those mirrors, and no
// rule lives in QML. The pattern every page follows:
//
//   class ProxiesViewModel : public ViewModel {
//       Q_OBJECT
//       QML_ELEMENT
//       QML_UNCREATABLE("made by the page's owner in C++")
//       Q_PROPERTY(int count READ count NOTIFY countChanged BINDABLE bindableCount)
//   public:
//       ProxiesViewModel(StateContainer& state, ProxiesAction& action, QObject* parent = nullptr)
//           : ViewModel(state, parent), action_(action)
//       {
//           mirror(proxiesProvider(), [this](const Proxies& p) { count_ = int(p.size()); });
//       }
//       int count() const { return count_; }
//       QBindable<int> bindableCount() { return &count_; }
//       Q_INVOKABLE void select(const QString& name)
//       {
//           act(u"select"_s, [=, this] { action_.select(name); });
//       }
//   Q_SIGNALS:
//       void countChanged();
//   private:
//       Q_OBJECT_BINDABLE_PROPERTY(ProxiesViewModel, int, count_, &ProxiesViewModel::countChanged)
//   };
//
// Properties are read-only for QML; a change the user asks for goes through an
// invokable, which checks what QML hands it and calls an action.
#include "providers/state_container.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace tovra {

class ViewModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit ViewModel(StateContainer& state, QObject* parent = nullptr);

Q_SIGNALS:
    // An action started from the page failed; the text says why, for the user.
    void failed(const QString& message);

protected:
    // The container the cells are read from; it outlives its view models.
    StateContainer& state() const { return *state_; }

    // Keeps properties in step with a cell while this view model lives: apply
    // runs now with the current value and again with every new one. The
    // properties it writes change together: a binding that reads two of them
    // never sees one updated and the other not.
    template <class N, class F>
    void mirror(const CellDef<N>& cell, F apply)
    {
        using T = typename N::ValueType;
        state_->listen(
            cell, this,
            [apply = std::move(apply)](const T& value) {
                Qt::beginPropertyUpdateGroup();
                try {
                    apply(value);
                } catch (...) {
                    Qt::endPropertyUpdateGroup();
                    throw;
                }
                Qt::endPropertyUpdateGroup();
            },
            true);
    }

    // Runs an action the page asked for. A failure never escapes into QML or
    // the event loop: it is logged and announced through failed().
    void act(const QString& what, const std::function<void()>& action);
    // The same for an action that takes time; the view model may be gone when
    // it ends, and then nobody is told.
    void act(const QString& what, QCoro::Task<> action);

private:
    void report(const QString& what, const QString& error);

    QPointer<StateContainer> state_;
};

} // namespace tovra
