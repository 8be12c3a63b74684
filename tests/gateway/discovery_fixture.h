#pragma once
// Discovery against stand-in gateways on loopback. Instance 0 is the fallback,
// serves the manifests and answers as both DNS-over-HTTPS resolvers; it is
// never healthy, so the instances a manifest names are the ones that win.
#include "gateway_fixture.h"

#include "gateway/gateway_discovery.h"
#include "support/unpinned_test_tls.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace tovra::test {

class DiscoveryFixture : public GatewayFixture {
protected:
    std::vector<GatewayDiscovery*> discoveries;
    std::vector<std::unique_ptr<GatewayDiscovery>> owned;
    std::vector<std::unique_ptr<GatewayClient>> clients;

    void TearDown() override
    {
        // Probes and fetches outlive their lookup: let them end first.
        for (GatewayDiscovery* d : discoveries)
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->isIdle(); }, 10'000));
    }

    void startDiscoveryGateways(int count)
    {
        startGateways(count);
        setUnhealthy(0);
    }
    void setUnhealthy(int i)
    {
        for (const char* path : {"/ping", "/client/bootstrap", "/health"})
            gateway(i).setAnswer(path, fake::FakeAnswer::with(503, "{}"));
    }

    QString manifestUrl(const QByteArray& path) { return gateway(0).baseUrl() + QString::fromLatin1(path); }
    // {"gateways": [base URLs of the instances]}
    QByteArray manifestNaming(std::initializer_list<int> instances)
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i : instances)
            list.push_back(gateway(i).baseUrl().toStdString());
        return QByteArray::fromStdString(nlohmann::json{{"gateways", list}}.dump());
    }

    GatewaySettings discoverySettings(QStringList manifests)
    {
        GatewaySettings s = settings();
        s.baseUrls.clear();
        s.manifestUrls = std::move(manifests);
        s.dnsQueryResolver = gateway(0).baseUrl();
        s.dnsResolveResolver = gateway(0).baseUrl();
        s.extraCaCertificates.append(unpinnedTlsCertificate());
        s.pinnedLeafSha256 = testPinTable();
        s.probeConnectTimeout = std::chrono::milliseconds(1500);
        s.probeReceiveTimeout = std::chrono::milliseconds(1000);
        s.probeBudget = std::chrono::milliseconds(2500);
        s.manifestConnectTimeout = std::chrono::milliseconds(1500);
        s.manifestReceiveTimeout = std::chrono::milliseconds(1500);
        return s;
    }

    GatewayDiscovery& makeDiscovery(const GatewaySettings& s)
    {
        owned.push_back(std::make_unique<GatewayDiscovery>(s, prefs.get(), clock()));
        discoveries.push_back(owned.back().get());
        return *owned.back();
    }

    // The client owns its discovery; both live until the test's end.
    GatewayClient& makeDiscoveringClient(const GatewaySettings& s, GatewayDiscovery** discovery)
    {
        auto urls = std::make_unique<GatewayDiscovery>(s, prefs.get(), clock());
        *discovery = urls.get();
        discoveries.push_back(urls.get());
        clients.push_back(std::make_unique<GatewayClient>(s, devices, std::move(urls), clock()));
        return *clients.back();
    }

    void clearLogs()
    {
        for (auto& g : gateways)
            g->clearLog();
    }
    int probes(int i) { return gateway(i).count("/ping"); }
    // The first request to the path (query ignored).
    fake::GatewayLogEntry firstTo(int i, const QByteArray& path)
    {
        for (const auto& entry : gateway(i).requests())
            if (entry.path() == path)
                return entry;
        ADD_FAILURE() << "no request to " << path.toStdString();
        return {};
    }

    // The stored value under the discovery's key (scoped when it has one).
    std::optional<QString> stored(const GatewayDiscovery& d, const QString& key)
    {
        const QString name = d.cacheScope().isEmpty() ? key : key + u'.' + d.cacheScope();
        return prefs->getString(name);
    }
    QStringList gatewayKeys()
    {
        QStringList keys = prefs->keys();
        keys.removeIf([](const QString& k) {
            return !k.startsWith(QStringLiteral("gateway_")) || k.startsWith(QStringLiteral("gateway_device_id"))
                   || k.startsWith(QStringLiteral("gateway_ed25519"))
                   || k.startsWith(QStringLiteral("gateway_registered"));
        });
        keys.sort();
        return keys;
    }
};

} // namespace tovra::test
