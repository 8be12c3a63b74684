/*
 * Reduces the platform's network report and the interface list to a short list of names, and
 * signals when that list differs from the last one. Both platform signals take a fresh sample
 * through kinds(), which feeds the pure function connectionKinds(), and pass it to offer() for
 * comparison with last_. The interfaces are read anew for each sample.
 */
#include "app_view/connectivity_source.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace tovra {

QStringList connectionKinds(bool haveInformation, QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium, const QList<InterfaceState>& interfaces)
{
    QStringList kinds;
    // Just Disconnected drops the medium: Unknown, Local and Site reachability still count as
    // online.
    const bool online = !haveInformation || reachability != QNetworkInformation::Reachability::Disconnected;
    if (online) {
        switch (haveInformation ? medium : QNetworkInformation::TransportMedium::Unknown) {
        case QNetworkInformation::TransportMedium::WiFi:
            kinds.append(u"wifi"_s);
            break;
        case QNetworkInformation::TransportMedium::Ethernet:
            kinds.append(u"ethernet"_s);
            break;
        case QNetworkInformation::TransportMedium::Cellular:
            kinds.append(u"mobile"_s);
            break;
        case QNetworkInformation::TransportMedium::Bluetooth:
            kinds.append(u"bluetooth"_s);
            break;
        case QNetworkInformation::TransportMedium::Unknown:
            kinds.append(u"other"_s);
            break;
        }
    }
    // The interfaces are checked whatever the reachability, so Disconnected with tun0 up gives
    // just "vpn". The first match ends the loop, so tun0 and ppp0 together add one entry.
    for (const InterfaceState& i : interfaces) {
        if ((i.name.startsWith(u"tun"_s) || i.name.startsWith(u"ppp"_s)) && i.up) {
            kinds.append(u"vpn"_s);
            break;
        }
    }
    return kinds;
}

ConnectivitySource::ConnectivitySource(QObject* parent) : QObject(parent)
{
    // The backend is shared by the process, so it is loaded just when no instance exists yet. If
    // loading fails, nothing is connected and kinds() falls back to "other".
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { offer(kinds()); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { offer(kinds()); });
    }
    // Sets the baseline without emitting.
    last_ = kinds();
}

QStringList ConnectivitySource::kinds() const
{
    QList<InterfaceState> interfaces;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        interfaces.append({i.name(), i.flags().testFlag(QNetworkInterface::IsUp)});
    const QNetworkInformation* info = QNetworkInformation::instance();
    return connectionKinds(info != nullptr, info ? info->reachability() : QNetworkInformation::Reachability::Unknown,
                           info ? info->transportMedium() : QNetworkInformation::TransportMedium::Unknown, interfaces);
}

void ConnectivitySource::offer(const QStringList& kinds)
{
    if (kinds == last_)
        return;
    // Stored before the signal, so a slot that offers the same list again returns at the
    // comparison.
    last_ = kinds;
    Q_EMIT changed(kinds);
}

} // namespace tovra
