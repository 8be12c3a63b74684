#pragma once
// `ConnectivitySource`: the kinds of connection the machine has now ("wifi",
// "ethernet", "mobile", "bluetooth", "other", and "vpn" while an up tun or
// ppp interface exists), announced when they change. The platform's network
// information gives the medium; the interfaces give the VPN. The platform
// tells of changes of reachability and medium that can leave the kinds as
// they were: such a list is not announced again.

#include <QNetworkInformation>
#include <QObject>
#include <QStringList>

namespace tovra {

// One network interface as the VPN test sees it.
struct InterfaceState {
    QString name;
    bool up = false;
};

// The kinds for what the platform reports: the medium while reachable (no
// network information counts as reachable with an unknown medium, "other"),
// then "vpn" while an interface named tun* or ppp* is up.
QStringList connectionKinds(bool haveInformation, QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium, const QList<InterfaceState>& interfaces);

class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    explicit ConnectivitySource(QObject* parent = nullptr);

    // The kinds now; empty when offline.
    QStringList kinds() const;

    // A list of kinds the platform reports; announced only when it differs
    // from the one before (at first, from the kinds at creation).
    void offer(const QStringList& kinds);

Q_SIGNALS:
    void changed(const QStringList& kinds);

private:
    QStringList last_;
};

} // namespace tovra
