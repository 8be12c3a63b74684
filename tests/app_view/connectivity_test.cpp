// The kinds of connection the connectivity handler is given.
#include "app_view/connectivity_source.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace Qt::StringLiterals;

// The medium and the tunnel are judged apart: a disconnected network with tun0 up still gives
// "vpn" alone, and a reachable one with no known medium gives "other".
TEST(ConnectivityKindsTest, TheMediumWhileReachableThenVpnWhileATunnelIsUp)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    const QList<InterfaceState> plain{{u"lo"_s, true}, {u"eth0"_s, true}};
    const QList<InterfaceState> tunnelUp{{u"eth0"_s, true}, {u"tun0"_s, true}};
    // A tunnel interface that exists but is down does not count, so this list adds no "vpn".
    const QList<InterfaceState> tunnelDown{{u"eth0"_s, true}, {u"tun0"_s, false}, {u"ppp0"_s, false}};
    const QList<InterfaceState> pppUp{{u"ppp1"_s, true}};
    // Neither name may pass for a tunnel: wg0 is not among the known names, and xtun0 has "tun"
    // inside it but not at its start.
    const QList<InterfaceState> lookAlike{{u"wg0"_s, true}, {u"xtun0"_s, true}};
    const struct {
        // When this is false the reachability and medium beside it are ignored: Disconnected with
        // WiFi still gives "other".
        bool information;
        R reachability;
        M medium;
        QList<InterfaceState> interfaces;
        QStringList kinds;
    } cases[] = {
        {true, R::Online, M::WiFi, plain, {u"wifi"_s}},
        {true, R::Online, M::WiFi, tunnelUp, {u"wifi"_s, u"vpn"_s}},
        {true, R::Site, M::Ethernet, pppUp, {u"ethernet"_s, u"vpn"_s}},
        {true, R::Local, M::Cellular, tunnelDown, {u"mobile"_s}},
        {true, R::Unknown, M::Bluetooth, lookAlike, {u"bluetooth"_s}},
        {true, R::Online, M::Unknown, {}, {u"other"_s}},
        {true, R::Disconnected, M::WiFi, plain, {}},
        {true, R::Disconnected, M::WiFi, tunnelUp, {u"vpn"_s}},
        // No network information on this platform: reachable, medium unknown.
        {false, R::Disconnected, M::WiFi, plain, {u"other"_s}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(connectionKinds(c.information, c.reachability, c.medium, c.interfaces), c.kinds);
    }
}
