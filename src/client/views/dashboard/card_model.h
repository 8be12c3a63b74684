#pragma once
// The base of the C++ side of a dashboard card or network settings row.
// These views take no inputs: each reads the running state container (the
// global state's) when QML makes it, mirrors the cells it shows into
// properties for as long as it lives, and turns the user's changes into cell
// updates or actions. Made before there is a container, it shows its
// defaults and changes nothing.
//
//   class ModeModel : public CardModel {
//       ModeModel() { mirror(patchClashConfigProvider(), [this](const PatchClashConfig& c) { setMode(c.mode); }); }
//   };
#include "providers/state_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

namespace tovra {

class CardModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit CardModel(QObject* parent = nullptr);

protected:
    StateContainer* cells() const { return cells_; }

    // apply(value) now and on every new value of the cell while this lives.
    template <class N, class F>
    void mirror(const CellDef<N>& cell, F apply)
    {
        if (cells_)
            cells_->listen(cell, this, std::move(apply), true);
    }

    // Runs a change the user asked for on the container; a failure is logged
    // and never reaches QML.
    void act(const QString& what, const std::function<void(StateContainer&)>& action);

private:
    QPointer<StateContainer> cells_;
};

} // namespace tovra
