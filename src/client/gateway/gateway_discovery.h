#pragma once
// Which base URL the gateway's requests go to, found rather than fixed: the
// one chosen for this run; else the last good one stored from an earlier run
// (checked again by a background warm-up); else a discovery that reads every
// manifest at once (HTTPS, or DNS TXT through DNS-over-HTTPS) and probes every
// candidate at once, the quickest healthy one winning; else the built-in
// fallback. A base URL that fails cools down and is left out until then.
//
// Stored (preferences), under keys with a suffix of the build's endpoints when
// it has manifests, with plain copies of the last good choice:
//   "gateway_base_url", "gateway_base_url_updated_at" (epoch ms)
//   "gateway_manifest_url"   the manifest that last named base URLs
//   "gateway_last_probe_at"  the last warm-up's start (scoped key only)
#include "gateway/gateway_base_urls.h"
#include "gateway/gateway_settings.h"

#include "common/json.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace tovra {

class GatewayHttp;
class PreferencesStore;

namespace gateway {
class Settlement;
}

class GatewayDiscovery final : public QObject, public GatewayBaseUrls {
    Q_OBJECT
public:
    // `preferences` may be null (the store did not open): the choice then
    // lasts for this run.
    GatewayDiscovery(GatewaySettings settings, PreferencesStore* preferences, GatewayClock clock,
                     QObject* parent = nullptr);
    ~GatewayDiscovery() override;

    QCoro::Task<QString> resolveBaseUrl(bool preferFresh) override;
    QCoro::Task<std::optional<QString>> resolveBaseUrlSkipping(QStringList tried) override;
    void markGatewaySuccess(const QString& baseUrl) override;
    void markGatewayFailure(const QString& baseUrl) override;
    void clearGatewayFailure(const QString& baseUrl) override;
    void forgetResolvedGateway(const QString& baseUrl) override;
    // Runs a discovery in the background of normal requests, at most once
    // per warm-up interval unless forced; never throws.
    QCoro::Task<void> warmUpGateways(bool force) override;
    // Forgets the stored and the in-memory choice: the next lookup discovers
    // afresh, fetching every manifest past caches.
    void refreshDiscovery() override;

    bool isGatewayCoolingDown(const QString& baseUrl);
    // The suffix of the stored keys; empty when the plain keys serve.
    const QString& cacheScope() const { return scope_; }
    const std::optional<QString>& resolvedBaseUrl() const { return resolvedBaseUrl_; }
    // No probe, manifest fetch or warm-up is running (they outlive the lookup
    // that started them).
    bool isIdle() const { return running_ == 0; }

private:
    struct Manifest {
        QString url;
        Json document;
    };

    QCoro::Task<std::optional<QString>> loadGatewayBaseUrl(bool allowUnsafeFallback, QStringList excluded,
                                                           bool preferFresh);
    QCoro::Task<std::optional<QString>> selectBestGatewayFromDiscovery(bool force, QStringList excluded);
    QCoro::Task<std::optional<QString>> firstHealthyGateway(QStringList candidates);
    QCoro::Task<void> probeInto(QString baseUrl, std::shared_ptr<gateway::Settlement> race);
    QCoro::Task<bool> isGatewayHealthy(QString baseUrl);
    QCoro::Task<QList<Manifest>> loadManifestDocuments(QStringList urls, bool force);
    QCoro::Task<void> fetchInto(QString url, bool force, int index, std::shared_ptr<gateway::Settlement> all);
    QCoro::Task<std::optional<Json>> fetchManifest(QString url, bool force);
    QCoro::Task<std::optional<Json>> fetchDnsTxtManifest(QString url);
    QStringList orderedManifestUrls(const std::optional<QString>& storedManifestUrl) const;
    void startWarmUp(bool force);

    QString key(const QString& plain) const;
    std::optional<QString> storedText(const QString& key) const;
    std::optional<qint64> storedInt(const QString& key) const;
    std::optional<QString> cachedGatewayBaseUrl() const;
    qint64 cachedGatewayUpdatedAt() const;
    void storeCachedGatewayBaseUrl(const QString& baseUrl, qint64 time);
    void removeCachedGatewayBaseUrl(const std::optional<QString>& onlyIf = std::nullopt);
    std::optional<QString> cachedManifestUrl() const;
    void storeCachedManifestUrl(const QString& url);
    void removeCachedManifestUrl(const std::optional<QString>& onlyIf = std::nullopt);
    bool isRetiredGatewayBaseUrl(const QString& baseUrl) const;
    bool isRetiredManifestUrl(const QString& url) const;

    GatewaySettings settings_;
    PreferencesStore* preferences_;
    GatewayClock clock_;
    GatewayCooldowns cooldowns_;
    QString scope_;
    QStringList retiredBaseUrls_;
    QStringList retiredManifestUrls_;
    QByteArray userAgent_;
    GatewayHttp* probeHttp_;
    GatewayHttp* manifestHttp_;
    GatewayHttp* resolverHttp_;

    std::optional<QString> resolvedBaseUrl_;
    // The one pending non-fresh lookup that others wait for.
    std::shared_ptr<gateway::Settlement> resolving_;
    bool forceFreshDiscovery_ = false;
    int running_ = 0;
};

} // namespace tovra
