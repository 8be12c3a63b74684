#pragma once
// `ConnectivitySource`: the kinds of connection the machine has now ("wifi",
// "ethernet", "mobile", "bluetooth", "other", and "vpn" while an up tun or
// ppp interface exists), announced on every change. The platform's network
// information gives the medium; the interfaces give the VPN.

#include <QObject>
#include <QStringList>

namespace tovra {

class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    explicit ConnectivitySource(QObject* parent = nullptr);

    // The kinds now; empty when offline.
    QStringList kinds() const;

Q_SIGNALS:
    void changed(const QStringList& kinds);

private:
    void announce();
};

} // namespace tovra
