#pragma once
// The locale the shell's views speak, for QML: the singleton `ShellLocale`,
// following a locale cell (or the language setting, as the application's
// catalogue does). QML reaches the texts through the singleton `ShellTexts`
// (ShellTexts.qml), whose tx, lx and rx read the locale here, so a binding
// that calls them is evaluated again when the locale changes:
//
//   Label { text: ShellTexts.tx("商城", "Store") }
//   Label { text: ShellTexts.lx("关闭") }
//
// The owner makes the object and hands it to the engine (provideSingleton)
// before any QML uses it.
#include "pages/tovra/brand/shell_texts.h"

#include "common/locale_string.h"
#include "providers/state_container.h"
#include "views/qml_singleton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

class ShellLocale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The locale's name ("zh_CN", "en", "zh_Hant_TW").
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY localeChanged)
    Q_PROPERTY(bool isTraditionalChinese READ isTraditionalChinese NOTIFY localeChanged)

public:
    // Follows the cell (of type Locale) from now on, as long as this object
    // lives.
    template <class N>
    ShellLocale(StateContainer& state, const CellDef<N>& localeCell, QObject* parent = nullptr) : QObject(parent)
    {
        state.listen(
            localeCell, this, [this](const Locale& locale) { setLocale(locale); }, true);
    }

    // Follows the client's locale (appLocale: the language setting, else the
    // platform's preferred locales, resolved as the catalogue's is).
    ShellLocale(StateContainer& state, QList<Locale> platformPreferred, QObject* parent = nullptr);

    static ShellLocale* create(QQmlEngine* engine, QJSEngine*) { return providedSingleton<ShellLocale>(engine); }

    const TextContext& context() const { return context_; }
    QString locale() const { return locale_.toString(); }
    bool isEnglish() const { return context_.isEnglish; }
    bool isTraditionalChinese() const { return context_.isTraditionalChinese; }

    // tx, lx and rx of shell_texts.h in the current locale. QML calls them
    // through ShellTexts, which ties its bindings to the locale.
    Q_INVOKABLE QString tx(const QString& simplified, const QString& english, const QString& traditional = {}) const;
    Q_INVOKABLE QString lx(const QString& simplified) const;
    Q_INVOKABLE QString rx(const QString& simplified) const;

Q_SIGNALS:
    void localeChanged();

private:
    void setLocale(const Locale& locale);

    Locale locale_;
    TextContext context_;
    bool set_ = false;
};

} // namespace tovra::pages::brand
