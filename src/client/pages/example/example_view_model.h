/*
 * Offers QML three values it can read and bind to but not assign, as no property has a WRITE
 * accessor. The constructor's callback assigns the bindable members, and each getter and bindable
 * accessor works on that same member.
 */
#pragma once
// The example page's view model: the tray's state as a record, and its
// outbound mode with the mode's text form.
#include "models/state_snapshots.h"
#include "views/qml_enums.h"
#include "views/view_model.h"

#include <QString>
#include <QVariantMap>

namespace tovra::pages::example {

class ExampleViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ by the page's owner")
    Q_PROPERTY(QVariantMap tray READ tray NOTIFY trayChanged BINDABLE bindableTray)
    Q_PROPERTY(tovra::qmlenums::Mode mode READ mode NOTIFY modeChanged BINDABLE bindableMode)
    Q_PROPERTY(QString modeText READ modeText NOTIFY modeTextChanged BINDABLE bindableModeText)

public:
    ExampleViewModel(StateContainer& state, const StateCellDef<TrayState>& trayCell, QObject* parent = nullptr);

    QVariantMap tray() const { return tray_; }
    QBindable<QVariantMap> bindableTray() { return &tray_; }
    qmlenums::Mode mode() const { return mode_; }
    QBindable<qmlenums::Mode> bindableMode() { return &mode_; }
    QString modeText() const { return modeText_; }
    QBindable<QString> bindableModeText() { return &modeText_; }

Q_SIGNALS:
    void trayChanged();
    void modeChanged();
    void modeTextChanged();

private:
    // Assigning a different value emits the named signal, an equal one emits nothing. The
    // constructor's callback assigns tray_, then mode_, then modeText_, so outside a property
    // update group a handler of trayChanged still reads the former mode and text.
    Q_OBJECT_BINDABLE_PROPERTY(ExampleViewModel, QVariantMap, tray_, &ExampleViewModel::trayChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ExampleViewModel, qmlenums::Mode, mode_, &ExampleViewModel::modeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ExampleViewModel, QString, modeText_, &ExampleViewModel::modeTextChanged)
};

} // namespace tovra::pages::example
