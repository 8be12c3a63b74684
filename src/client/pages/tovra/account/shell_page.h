#pragma once
// One page of the frame as the shell's list of pages holds it: its entry in
// the sidebar (a "Material Icons" glyph and the label), the page the frame
// shows, and what the page loads when it is shown. A page with nothing to
// load is a plain ShellPage; one with data to load gives its entry a type of
// its own folder that says what (load()).
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

class TovraShellState;

// Why a page loads: it was chosen (again, when it was shown already), or it
// is the page shown while the shell warms its data after a sign-in or a
// return to the foreground.
enum class ShellPageLoad { chosen, warmUp };

class ShellPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QQmlComponent* component READ component WRITE setComponent NOTIFY componentChanged)

public:
    using QObject::QObject;

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QQmlComponent* component() const { return component_; }
    void setComponent(QQmlComponent* component);

    // Starts loading what the page shows, waiting for none of it; a page
    // with nothing to load does nothing.
    virtual void load(TovraShellState& shell, ShellPageLoad why);

Q_SIGNALS:
    void iconChanged();
    void labelChanged();
    void componentChanged();

private:
    QString icon_;
    QString label_;
    QPointer<QQmlComponent> component_;
};

} // namespace tovra::pages::account
