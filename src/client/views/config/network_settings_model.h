#pragma once
// The network settings rows' state: the VPN switch and its attached system
// proxy, the TUN switch and stack of the core overrides, the system-proxy
// switch and the bypass list of the network settings. Each value has its own
// change signal, so a row showing one is not disturbed when another field of
// the same record changes. Every write is a copy of the current record with
// that one field changed, through the record's cell.
#include "views/dashboard/card_model.h"

#include <QStringList>
#include <QVariant>

namespace tovra {

class NetworkSettingsModel : public CardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool vpnEnabled READ vpnEnabled NOTIFY vpnEnabledChanged)
    Q_PROPERTY(bool vpnSystemProxy READ vpnSystemProxy NOTIFY vpnSystemProxyChanged)
    Q_PROPERTY(bool tunEnabled READ tunEnabled NOTIFY tunEnabledChanged)
    // The stack's enum name: "gvisor", "system" or "mixed".
    Q_PROPERTY(QString tunStack READ tunStack NOTIFY tunStackChanged)
    Q_PROPERTY(QStringList tunStacks READ tunStacks CONSTANT)
    Q_PROPERTY(bool systemProxy READ systemProxy NOTIFY systemProxyChanged)
    Q_PROPERTY(QStringList bypassDomain READ bypassDomain NOTIFY bypassDomainChanged)

public:
    explicit NetworkSettingsModel(QObject* parent = nullptr);

    bool vpnEnabled() const { return vpnEnabled_; }
    bool vpnSystemProxy() const { return vpnSystemProxy_; }
    bool tunEnabled() const { return tunEnabled_; }
    QString tunStack() const { return tunStack_; }
    static QStringList tunStacks();
    bool systemProxy() const { return systemProxy_; }
    QStringList bypassDomain() const { return bypassDomain_; }

    Q_INVOKABLE void setVpnEnabled(bool on);
    Q_INVOKABLE void setVpnSystemProxy(bool on);
    Q_INVOKABLE void setTunEnabled(bool on);
    Q_INVOKABLE void setSystemProxy(bool on);
    // A stack's enum name; anything else (a dismissed dialog's undefined)
    // changes nothing.
    Q_INVOKABLE void setTunStack(const QVariant& stack);
    // The list a bypass page handed back (each entry as text); no list (a
    // page closed without a result) changes nothing.
    Q_INVOKABLE void setBypassDomain(const QVariant& list);

Q_SIGNALS:
    void vpnEnabledChanged();
    void vpnSystemProxyChanged();
    void tunEnabledChanged();
    void tunStackChanged();
    void systemProxyChanged();
    void bypassDomainChanged();

private:
    bool vpnEnabled_ = false;
    bool vpnSystemProxy_ = false;
    bool tunEnabled_ = false;
    QString tunStack_;
    bool systemProxy_ = false;
    QStringList bypassDomain_;
};

} // namespace tovra
