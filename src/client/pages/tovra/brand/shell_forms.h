#pragma once
// The shell's form checks and input filters for QML: the singleton
// `ShellForms`. The inputs call it on every edit; the rules live in
// input_rules.h.
//
//   onTextEdited: { const e = ShellForms.filterEdit(ShellForms.Email, text, cursorPosition); ... }
//   errorText: ShellForms.validateEmailInput(text, false)
//
// A check gives its error text, or an empty text when the input is
// acceptable.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

class ShellForms : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShellForms)
    QML_SINGLETON

public:
    enum Filter { None, Ascii, Email };
    Q_ENUM(Filter)

    using QObject::QObject;

    Q_INVOKABLE QString validateEmailInput(const QString& text, bool emptyIsError = true) const;
    Q_INVOKABLE QString validateLogin(const QString& email, const QString& password) const;
    // {text, cursor}: the edit with what the filter drops taken out, and the
    // cursor after the same kept characters. An unknown filter keeps all.
    Q_INVOKABLE QVariantMap filterEdit(int filter, const QString& text, int cursor) const;
};

} // namespace tovra::pages::brand
