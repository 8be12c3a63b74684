#pragma once
// Gateway clients against stand-in gateways on loopback, in a fresh home: the
// preferences file and the sealed values under the home, the sealing key
// outside it, and a clock the test can move.
#include "gateway/gateway_client.h"

#include "common/preferences_store.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "fake_gateway.h"
#include "support/run_task.h"
#include "support/test_tls.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tovra::test {

class GatewayFixture : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::open(home + QStringLiteral("/shared_preferences.json"));
    platform::SealedFileStorage secrets{root.path() + QStringLiteral("/keyring"), home + QStringLiteral("/protected")};
    GatewayDeviceStore devices{prefs.get(), secrets};
    qint64 advanceMs = 0;
    std::vector<std::unique_ptr<fake::FakeGateway>> gateways;

    // `count` stand-ins; the first is the fallback, the others follow in order.
    void startGateways(int count)
    {
        for (int i = 0; i < count; ++i) {
            gateways.push_back(std::make_unique<fake::FakeGateway>(QStringLiteral("g%1").arg(i)));
            ASSERT_TRUE(gateways.back()->listen());
        }
    }
    fake::FakeGateway& gateway(int i) { return *gateways.at(size_t(i)); }

    GatewayClock clock()
    {
        return [this] { return QDateTime::currentMSecsSinceEpoch() + advanceMs; };
    }

    GatewaySettings settings(const QString& version = QStringLiteral("1.0.0"))
    {
        GatewaySettings s;
        s.appVersion = version;
        s.fallbackBaseUrl = gateways.at(0)->baseUrl();
        for (size_t i = 1; i < gateways.size(); ++i)
            s.baseUrls.append(gateways[i]->baseUrl());
        s.extraCaCertificates = {testTlsCertificate()};
        s.connectTimeout = std::chrono::milliseconds(3000);
        s.receiveTimeout = std::chrono::milliseconds(3000);
        return s;
    }

    std::unique_ptr<GatewayClient> makeClient(GatewaySettings s, GatewayDeviceStore& store)
    {
        auto urls = std::make_unique<InterimGatewayBaseUrls>(s, clock());
        return std::make_unique<GatewayClient>(s, store, std::move(urls), clock());
    }
    std::unique_ptr<GatewayClient> makeClient() { return makeClient(settings(), devices); }
};

// The exception a task ends with; fails the test when it ends otherwise.
template <typename E, typename T>
E failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no exception";
    throw std::logic_error("no exception");
}

} // namespace tovra::test
