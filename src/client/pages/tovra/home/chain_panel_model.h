#pragma once
// The chain proxy panel's form for QML: the type `ChainPanelModel`, one per
// panel. It holds the texts of the four fields and the chosen protocol, shows
// the status and the entry node of the saved settings, and checks the form
// when the user saves:
//
//   ChainPanelModel { id: form; initial: panel.initial; suggestedEntry: panel.suggestedEntry }
//   XInput { text: form.server; onTextChanged: form.server = text }
//   Button { onClicked: { const s = form.apply(); if (s) panel.save(s) } }
//
// Handed a different settings object (not merely an equal one), the form
// starts again from it and drops what was typed.
#include "pages/tovra/home/chain_form.h"
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/tovra/home/home_page_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::home {

class ChainPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovra::pages::account::ChainSettingsObject* initial READ initial WRITE setInitial NOTIFY initialChanged)
    // A text, or null/undefined for none; anything else counts as none.
    Q_PROPERTY(QVariant suggestedEntry READ suggestedEntry WRITE setSuggestedEntry NOTIFY suggestedEntryChanged)
    // The entry node shown and saved; empty for none.
    Q_PROPERTY(QString currentEntry READ currentEntry NOTIFY shownChanged)
    Q_PROPERTY(QString entryLabel READ entryLabel NOTIFY shownChanged)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY shownChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY shownChanged)
    Q_PROPERTY(bool statusPositive READ statusPositive NOTIFY shownChanged)
    // Why a saved, ready chain carries no traffic; empty while it does and
    // for a chain that is off or incomplete.
    Q_PROPERTY(QString statusReason READ statusReason NOTIFY shownChanged)
    // The home page the panel was opened from: while it is given, the status
    // follows the chain's state as it changes (the proxy stopped, the mode,
    // a rule added elsewhere); without it, the state the settings were
    // handed out with.
    Q_PROPERTY(tovra::pages::home::HomePageModel* home READ home WRITE setHome NOTIFY homeChanged)
    // "socks5" or "http"; other values are ignored.
    Q_PROPERTY(QString protocol READ protocol WRITE setProtocol NOTIFY protocolChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    explicit ChainPanelModel(QObject* parent = nullptr);

    account::ChainSettingsObject* initial() const { return initial_; }
    void setInitial(account::ChainSettingsObject* settings);
    QVariant suggestedEntry() const;
    void setSuggestedEntry(const QVariant& entry);

    // The settings the form started from (defaults before any were given).
    const TovraChainSettings& saved() const { return saved_; }
    const ChainForm& form() const { return form_; }

    QString currentEntry() const;
    QString entryLabel() const;
    bool hasEntry() const { return !currentEntry().isEmpty(); }
    QString statusText() const;
    bool statusPositive() const;
    QString statusReason() const;
    HomePageModel* home() const { return home_.data(); }
    void setHome(HomePageModel* home);

    QString protocol() const;
    void setProtocol(const QString& protocol);
    QString server() const { return form_.server; }
    void setServer(const QString& text);
    QString port() const { return form_.port; }
    void setPort(const QString& text);
    QString username() const { return form_.username; }
    void setUsername(const QString& text);
    QString password() const { return form_.password; }
    void setPassword(const QString& text);

    // Checks the form: on success new settings (owned by the caller; QML
    // takes them over), else null after the reason was shown as a transient
    // message. Typed texts stay either way.
    Q_INVOKABLE tovra::pages::account::ChainSettingsObject* apply();

Q_SIGNALS:
    void initialChanged();
    void homeChanged();
    void suggestedEntryChanged();
    void shownChanged();
    void protocolChanged();
    void serverChanged();
    void portChanged();
    void usernameChanged();
    void passwordChanged();

private:
    void syncFromSettings();
    TovraChainState effect() const;
    template <class Signal>
    void setText(QString ChainForm::*field, const QString& text, Signal changed);

    QPointer<account::ChainSettingsObject> initial_;
    // A copy, so the form keeps working if the owner drops the object.
    TovraChainSettings saved_;
    // Whether the settings were in effect when handed out.
    TovraChainState handedOutEffect_ = TovraChainState::unsent;
    QPointer<HomePageModel> home_;
    QMetaObject::Connection homeWatch_;
    std::optional<QString> suggestedEntry_;
    ChainForm form_;
};

} // namespace tovra::pages::home
