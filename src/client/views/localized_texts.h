#pragma once
// The client's localised texts for QML: the singleton `L10n`, following a
// locale cell. Its `texts` property maps every message key to the text of the
// locale the cell holds (English where a catalogue lacks the key), so a
// binding follows a change of language by itself:
//
//   Label { text: L10n.texts.outboundMode }
//
// On a change of the cell the locale is loaded as AppLocalizations::load
// does, so C++ texts and QML texts always speak the same language. Keys whose
// text takes an argument (plurals, names) are not in the map.
#include "common/locale_string.h"
#include "l10n/message_facility.h"
#include "providers/state_container.h"
#include "views/qml_singleton.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class LocalizedTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY textsChanged)

public:
    // Follows the cell (of type Locale) from now on, as long as this object
    // lives.
    template <class N>
    LocalizedTexts(StateContainer& state, const CellDef<N>& localeCell, MessageFacility& facility = messageFacility(),
                   QObject* parent = nullptr)
        : QObject(parent), facility_(facility)
    {
        state.listen(
            localeCell, this, [this](const Locale& locale) { load(locale); }, true);
    }

    static LocalizedTexts* create(QQmlEngine* engine, QJSEngine*) { return providedSingleton<LocalizedTexts>(engine); }

    const QVariantMap& texts() const { return texts_; }
    // The canonical name of the loaded locale ("zh_CN", "en", "ru").
    const QString& locale() const { return locale_; }

Q_SIGNALS:
    void textsChanged();

private:
    void load(const Locale& locale);

    MessageFacility& facility_;
    QVariantMap texts_;
    QString locale_;
};

} // namespace tovra
