#pragma once
// `ConnectivitySource`: the kinds of connection the machine has now ("wifi",
// "ethernet", "mobile", "bluetooth", "other", and "vpn" while an up tun or
// ppp interface exists), announced when they change. The platform's network
// information gives the medium; the interfaces give the VPN. The platform
// tells of changes of reachability and medium that can leave the kinds as
// they were: such a list is not announced again.

#include <QObject>
#include <QStringList>

namespace tovra {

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
