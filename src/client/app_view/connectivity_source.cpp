#include "app_view/connectivity_source.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

bool hasVpnInterface()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const QString name = i.name();
        if ((name.startsWith(u"tun"_s) || name.startsWith(u"ppp"_s)) && i.flags().testFlag(QNetworkInterface::IsUp))
            return true;
    }
    return false;
}

} // namespace

ConnectivitySource::ConnectivitySource(QObject* parent) : QObject(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { offer(kinds()); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { offer(kinds()); });
    }
    last_ = kinds();
}

QStringList ConnectivitySource::kinds() const
{
    QStringList kinds;
    QNetworkInformation* info = QNetworkInformation::instance();
    const bool online = !info || (info->reachability() != QNetworkInformation::Reachability::Disconnected);
    if (online) {
        switch (info ? info->transportMedium() : QNetworkInformation::TransportMedium::Unknown) {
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
    if (hasVpnInterface())
        kinds.append(u"vpn"_s);
    return kinds;
}

void ConnectivitySource::offer(const QStringList& kinds)
{
    if (kinds == last_)
        return;
    last_ = kinds;
    Q_EMIT changed(kinds);
}

} // namespace tovra
