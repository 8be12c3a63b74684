/*
 * Chooses the base URL that gateway requests go to. A lookup answers from the in-memory choice,
 * then from the stored one; failing both, it reads the manifests, probes the base URLs they name
 * along with the stored and fallback ones, and takes the first that proves healthy. Parallel
 * fetches and probes share a Settlement: each counts `outstanding` down, and the waiter resumes on
 * a result, on the last task or at a time limit. These tasks can outlive the lookup and the
 * discovery itself, so a coroutine that uses members after a wait first checks a QPointer to it.
 * Failed probes feed the cool-downs, which thin out later candidates.
 */
#include "gateway/gateway_discovery.h"

#include "gateway/gateway_http.h"
#include "gateway/gateway_manifest.h"
#include "gateway/gateway_settlement.h"

#include "common/preferences_store.h"
#include "common/print.h"
#include "common/utils.h"
#include "network/request.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra {

using gateway::Settlement;

namespace {

// Plain names. key() adds the scope, so with scope "x" this becomes "gateway_base_url.x". Choices
// are read through key(); the plain copies are read just to compare before a write or removal.
const QString baseUrlKey = u"gateway_base_url"_s;
const QString updatedAtKey = u"gateway_base_url_updated_at"_s;
const QString manifestUrlKey = u"gateway_manifest_url"_s;
const QString lastProbeKey = u"gateway_last_probe_at"_s;

// Gives the configured lists the same form that the isRetired… checks give their argument;
// contains() compares whole strings, so a leftover slash or space would hide a match.
QStringList strippedAll(const QStringList& urls)
{
    QStringList out;
    for (const QString& url : urls)
        out.append(stripTrailingSlash(url.trimmed()));
    return out;
}

// A JSON object proves health by "ok" or "pong" true or the gateway's service
// name; any other body by the text "ok", "pong" or "true".
bool provesHealth(const GatewayAnswer& answer)
{
    if (const Json* obj = answer.jsonObject()) {
        // Takes only the JSON boolean true: the string "true" or the number 1 does not count. The
        // type is checked before get<bool>() because that call throws on another type.
        const auto flag = [obj](const char* name) {
            const auto it = obj->find(name);
            return it != obj->end() && it->is_boolean() && it->get<bool>();
        };
        const auto service = obj->find("service");
        return flag("ok") || flag("pong")
               || (service != obj->end() && !service->is_null()
                   && gateway::jsonText(*service) == u"client-api-gateway"_s);
    }
    QString text;
    if (const auto* json = std::get_if<Json>(&answer.body))
        text = gateway::jsonText(*json);
    else if (const auto* plain = std::get_if<QString>(&answer.body))
        text = *plain;
    else if (const auto* bytes = std::get_if<QByteArray>(&answer.body))
        text = QString::fromUtf8(*bytes);
    // " PONG\n" becomes "pong" and passes, while "ok!" does not. A body that fits none of the
    // branches leaves the text empty and proves nothing.
    text = text.trimmed().toLower();
    return text == u"ok"_s || text == u"pong"_s || text == u"true"_s;
}

// Counts background work for as long as the discovery lives.
class Running {
public:
    explicit Running(GatewayDiscovery* owner, int& count) : owner_(owner), count_(count) { ++count_; }
    ~Running()
    {
        // count_ refers to a member of the discovery, and the task holding this object may end
        // after the discovery does; the pointer tells whether the member may still be touched.
        if (owner_)
            --count_;
    }
    // A copy would count down a second time for a single count up, and isIdle() would no longer be
    // right.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    QPointer<GatewayDiscovery> owner_;
    int& count_;
};

// Works on its own copy, so the caller's settings keep their limits. One size limit covers JSON
// and byte bodies alike; everything else, such as the pinned certificates, carries over.
GatewaySettings withLimits(GatewaySettings settings, std::chrono::milliseconds connect,
                           std::chrono::milliseconds receive, qint64 maxBytes)
{
    settings.connectTimeout = connect;
    settings.receiveTimeout = receive;
    settings.maxJsonBytes = maxBytes;
    settings.maxBytesBody = maxBytes;
    return settings;
}

} // namespace

// The initializers rely on the members' declaration order: cooldowns_ reads clock_ and settings_,
// and scope_ reads settings_. The scope is taken from the fallback as configured, before the body
// trims it; trimming earlier could change the names of the stored keys.
GatewayDiscovery::GatewayDiscovery(GatewaySettings settings, PreferencesStore* preferences, GatewayClock clock,
                                   QObject* parent)
    : QObject(parent), settings_(std::move(settings)), preferences_(preferences), clock_(std::move(clock)),
      cooldowns_(clock_, settings_.cooldown),
      scope_(gateway::gatewayCacheScope(settings_.fallbackBaseUrl, settings_.manifestUrls)),
      retiredBaseUrls_(strippedAll(settings_.retiredBaseUrls)),
      retiredManifestUrls_(strippedAll(settings_.retiredManifestUrls)),
      userAgent_(userAgentForVersion(settings_.appVersion).toUtf8())
{
    // Candidates, exclusions and the fallback are compared as whole strings, so the fallback must
    // be in its stripped form before the first lookup.
    settings_.fallbackBaseUrl = stripTrailingSlash(settings_.fallbackBaseUrl.trimmed());
    const qint64 maxManifest = settings_.maxManifestBytes;
    probeHttp_ = new GatewayHttp(
        withLimits(settings_, settings_.probeConnectTimeout, settings_.probeReceiveTimeout, settings_.maxProbeBytes),
        this);
    GatewaySettings manifest =
        withLimits(settings_, settings_.manifestConnectTimeout, settings_.manifestReceiveTimeout, maxManifest);
    manifestHttp_ = new GatewayHttp(manifest, this);
    // The resolvers are public services of their own: the platform's
    // certificate checks only.
    manifest.pinnedLeafSha256.clear();
    // The order matters: the manifest client is built while the pins are still set, this one after
    // they are cleared.
    resolverHttp_ = new GatewayHttp(manifest, this);
}

GatewayDiscovery::~GatewayDiscovery() = default;

// Base URL lookups --------------------------------------------------------

QCoro::Task<QString> GatewayDiscovery::resolveBaseUrl(bool preferFresh)
{
    // Copied before the first wait, because the discovery and its settings may be gone when this
    // task resumes and the fallback must still be returned.
    const QString fallback = settings_.fallbackBaseUrl;
    // Copies: the task's co_return moves from a non-const lvalue, which would
    // leave the kept choice empty for every later request.
    if (!preferFresh && resolvedBaseUrl_)
        co_return QString(*resolvedBaseUrl_);
    // A lookup is bounded by its manifest fetches (a DNS name may ask both
    // resolvers) and the probes; waiting longer helps nobody.
    const auto waitLimit = 2 * (settings_.manifestConnectTimeout + settings_.manifestReceiveTimeout)
                           + settings_.probeBudget + std::chrono::seconds(2);
    // Joins the pending lookup instead of starting more fetches and probes. The local pointer
    // keeps the Settlement alive if resolving_ is reset meanwhile. With limits of 5 s to connect,
    // 10 s to receive and 4 s for probes, the wait is 2 * 15 + 4 + 2 = 36 s; after that this
    // caller gets the fallback while the lookup goes on.
    if (!preferFresh && resolving_) {
        const auto pending = resolving_;
        auto pendingWait = pending->wait(waitLimit);
        co_await std::move(pendingWait);
        co_return pending->value.value_or(fallback);
    }
    std::shared_ptr<Settlement> mine;
    // A fresh lookup is not published in resolving_: others neither wait for it nor lose the
    // pending one they could join.
    if (!preferFresh) {
        mine = std::make_shared<Settlement>();
        resolving_ = mine;
    }
    QPointer self{this};
    std::optional<QString> found;
    try {
        auto pendingLoadGatewayBaseUrl = loadGatewayBaseUrl(true, {}, preferFresh);
        found = co_await pendingLoadGatewayBaseUrl;
    } catch (...) {
        found.reset(); // discovery never fails a request; the fallback serves
    }
    // This method has to name some base URL, so a fallback that is cooling down is still returned
    // here, although loadGatewayBaseUrl did not keep it as the choice.
    const QString result = found.value_or(fallback);
    if (mine) {
        // The value goes in before settle(), since waiters read it as soon as they resume.
        mine->value = result;
        // resolving_ may have been reset during the wait and now belong to a newer lookup, which
        // must stay joinable. The waiters of this one are settled either way, even when the
        // discovery is gone.
        if (self && resolving_ == mine)
            resolving_.reset();
        mine->settle();
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> GatewayDiscovery::resolveBaseUrlSkipping(QStringList tried)
{
    if (tried.isEmpty()) {
        auto pendingResolveBaseUrl = resolveBaseUrl(false);
        co_return co_await pendingResolveBaseUrl;
    }
    // Drops the choice that just failed and detaches any pending lookup, which might still settle
    // on a base URL in `tried`.
    resolvedBaseUrl_.reset();
    resolving_.reset();
    // QCoro tasks start running at once, so the call below takes this flag before it first waits,
    // and no other lookup can use it up.
    forceFreshDiscovery_ = true;
    try {
        // With false, the caller gets no value rather than a fallback that no probe has confirmed.
        auto pendingLoadGatewayBaseUrl = loadGatewayBaseUrl(false, tried, false);
        co_return co_await pendingLoadGatewayBaseUrl;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> GatewayDiscovery::loadGatewayBaseUrl(bool allowUnsafeFallback, QStringList excluded,
                                                                         bool preferFresh)
{
    // The flag serves one lookup: it is read and cleared in the same step, before any wait.
    const bool forced = std::exchange(forceFreshDiscovery_, false);
    const std::optional<QString> stored = cachedGatewayBaseUrl();
    const qint64 storedAt = cachedGatewayUpdatedAt();
    const qint64 now = clock_();
    // A stored base URL is used without a probe, so that an ordinary request need not wait for
    // discovery; the warm-up below checks it afterwards.
    if (!preferFresh && !forced && stored && !isRetiredGatewayBaseUrl(*stored) && !excluded.contains(*stored)
        && !isGatewayCoolingDown(*stored)) {
        resolvedBaseUrl_ = *stored;
        // With a limit of 1000, an age of 1000 is stale and 999 is not. A missing time reads as 0
        // and counts as stale. Stale forces the warm-up, which then ignores its interval and
        // fetches manifests past caches.
        const bool stale = storedAt <= 0 || now - storedAt >= settings_.storedBaseUrlStaleAfter.count();
        startWarmUp(stale);
        co_return *stored;
    }
    if (stored && isRetiredGatewayBaseUrl(*stored))
        removeCachedGatewayBaseUrl(*stored);

    QPointer self{this};
    // Only `forced` sends the manifest fetches past caches; preferFresh by itself merely skips the
    // stored choice.
    auto pendingSelectBestGatewayFromDiscovery = selectBestGatewayFromDiscovery(forced, excluded);
    const std::optional<QString> winner = co_await pendingSelectBestGatewayFromDiscovery;
    if (!self)
        co_return std::nullopt;
    if (!winner) {
        // Nothing was healthy, so the stored choice goes too. The fallback below is kept in memory
        // but not stored, so a later run discovers again instead of relying on an unprobed base
        // URL.
        removeCachedGatewayBaseUrl();
        const QString& fallback = settings_.fallbackBaseUrl;
        if (allowUnsafeFallback && !excluded.contains(fallback) && !isGatewayCoolingDown(fallback)) {
            resolvedBaseUrl_ = fallback;
            co_return fallback;
        }
        resolvedBaseUrl_.reset();
        co_return std::nullopt;
    }
    clearGatewayFailure(*winner);
    resolvedBaseUrl_ = *winner;
    // `now` was read before the discovery, so the stored age also covers the time spent on
    // manifests and probes.
    storeCachedGatewayBaseUrl(*winner, now);
    co_return winner;
}

QCoro::Task<std::optional<QString>> GatewayDiscovery::selectBestGatewayFromDiscovery(bool force, QStringList excluded)
{
    const std::optional<QString> stored = cachedGatewayBaseUrl();
    const std::optional<QString> storedManifest = cachedManifestUrl();
    if (storedManifest && isRetiredManifestUrl(*storedManifest))
        removeCachedManifestUrl(*storedManifest);

    QPointer self{this};
    auto pendingLoadManifestDocuments = loadManifestDocuments(orderedManifestUrls(storedManifest), force);
    const QList<Manifest> documents = co_await pendingLoadManifestDocuments;
    if (!self)
        co_return std::nullopt;

    QStringList found;
    bool sourceStored = false;
    // The documents come in the order of the manifest URLs, not of their arrival, so the stored
    // source is the first in that order that names a base URL.
    for (const Manifest& manifest : documents) {
        const QStringList urls = gateway::gatewayUrlsFromManifest(manifest.document, retiredBaseUrls_);
        if (!urls.isEmpty() && !sourceStored) {
            storeCachedManifestUrl(manifest.url);
            sourceStored = true;
        }
        found += urls;
    }
    QStringList candidates;
    if (stored)
        candidates.append(*stored);
    candidates += found;
    candidates.append(settings_.fallbackBaseUrl);
    // Filtered after the manifests are in, so a cool-down that began during the fetches counts.
    // The stored base URL and the fallback pass through the same filter and have to win a probe
    // like the rest.
    candidates.removeIf([&](const QString& url) {
        return isRetiredGatewayBaseUrl(url) || excluded.contains(url) || isGatewayCoolingDown(url);
    });
    auto pendingFirstHealthyGateway = firstHealthyGateway(gateway::uniqueStrings(candidates));
    co_return co_await pendingFirstHealthyGateway;
}

QStringList GatewayDiscovery::orderedManifestUrls(const std::optional<QString>& storedManifestUrl) const
{
    // The order decides which manifest is remembered as the source. A stored URL that is no longer
    // configured is still asked, after the configured ones, unless it is retired.
    QStringList urls = settings_.manifestUrls;
    if (storedManifestUrl)
        urls.append(*storedManifestUrl);
    urls.removeIf([this](const QString& url) { return isRetiredManifestUrl(url); });
    return gateway::uniqueStrings(urls);
}

// Health probes -----------------------------------------------------------

QCoro::Task<std::optional<QString>> GatewayDiscovery::firstHealthyGateway(QStringList candidates)
{
    // Without a probe nothing would count down to zero, and the wait would last the whole probe
    // budget.
    if (candidates.isEmpty())
        co_return std::nullopt;
    auto race = std::make_shared<Settlement>();
    // Must be set before the first probe starts: a probe runs at once up to its first wait, and
    // one with an invalid URL ends right there and counts down.
    race->outstanding = int(candidates.size());
    for (const QString& candidate : candidates) {
        // Runs on its own past this lookup: a late probe still cools its
        // candidate down or lets it out.
        auto probe = probeInto(candidate, race);
    }
    QPointer self{this};
    auto pendingWait = race->wait(settings_.probeBudget);
    co_await std::move(pendingWait);
    // Not done means that the budget ran out. Done with an empty value means that every probe
    // failed.
    if (!self || !race->done)
        co_return std::nullopt;
    co_return std::optional<QString>(race->value);
}

// The parameters are taken by value because the task outlives the candidate list it was started
// from.
QCoro::Task<void> GatewayDiscovery::probeInto(QString baseUrl, std::shared_ptr<Settlement> race)
{
    const Running running(this, running_);
    QPointer self{this};
    bool healthy = false;
    try {
        auto pendingIsGatewayHealthy = isGatewayHealthy(baseUrl);
        healthy = co_await pendingIsGatewayHealthy;
    } catch (...) {
        healthy = false;
    }
    if (self) {
        if (healthy) {
            clearGatewayFailure(baseUrl);
            // The first healthy probe sets the winner; a later one still ends its own base URL's
            // cool-down but leaves the winner alone.
            if (!race->done) {
                race->value = baseUrl;
                race->settle();
            }
        } else {
            markGatewayFailure(baseUrl);
            commonPrint().log(u"gateway probe failed: "_s + baseUrl, LogLevel::warning);
        }
    }
    // Runs even when the discovery is gone, so the waiter does not depend on it. With two
    // candidates both failing, the count goes 2, 1, 0 and the second failure ends the wait early.
    if (--race->outstanding == 0)
        race->settle(); // no value: nothing was healthy
}

QCoro::Task<bool> GatewayDiscovery::isGatewayHealthy(QString baseUrl)
{
    const QByteArray userAgent = userAgent_;
    QPointer self{this};
    // Asked one after another: the next path is tried when the last one answered without proving
    // health, so a gateway that lacks one of them can still pass.
    for (const QString& path : {u"/ping"_s, u"/client/bootstrap"_s, u"/health"_s}) {
        const QUrl url(stripTrailingSlash(baseUrl) + path, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            co_return false;
        GatewayHttpRequest request{"GET", url, {{"User-Agent", userAgent}}, {}, GatewayResponseType::json, true};
        GatewayAnswer answer;
        try {
            auto pendingSend = probeHttp_->send(std::move(request));
            answer = co_await pendingSend;
        } catch (...) {
            co_return false; // no answer at all: the others would fare no better
        }
        if (!self)
            co_return false;
        // The status alone is not enough: a captive portal may answer any URL with 200 and a login
        // page.
        if (answer.statusCode == 200 && provesHealth(answer))
            co_return true;
    }
    co_return false;
}

// Manifests ---------------------------------------------------------------

QCoro::Task<QList<GatewayDiscovery::Manifest>> GatewayDiscovery::loadManifestDocuments(QStringList urls, bool force)
{
    if (urls.isEmpty())
        co_return QList<Manifest>{};
    auto all = std::make_shared<Settlement>();
    all->outstanding = int(urls.size());
    // Each fetch has its own slot, so results keep the order of the URLs whichever arrives first.
    all->documents.resize(urls.size());
    for (int i = 0; i < urls.size(); ++i)
        auto fetch = fetchInto(urls[i], force, i, all);
    QPointer self{this};
    // Doubled because a DNS name may ask two resolvers in turn. With 5 s and 10 s this is 31 s;
    // adding a 4 s probe budget gives 35 s, within the 36 s that resolveBaseUrl lets joined
    // callers wait.
    auto settling =
        all->wait(2 * (settings_.manifestConnectTimeout + settings_.manifestReceiveTimeout) + std::chrono::seconds(1));
    co_await settling;
    QList<Manifest> out;
    if (!self)
        co_return out;
    // After a timeout this takes whatever has arrived; empty slots are fetches that failed or are
    // still running.
    for (int i = 0; i < urls.size(); ++i)
        if (all->documents[i])
            out.append(Manifest{urls[i], *all->documents[i]});
    co_return out;
}

QCoro::Task<void> GatewayDiscovery::fetchInto(QString url, bool force, int index, std::shared_ptr<Settlement> all)
{
    const Running running(this, running_);
    std::optional<Json> document;
    try {
        auto pendingFetchManifest = fetchManifest(url, force);
        document = co_await pendingFetchManifest;
    } catch (...) {
        document.reset();
    }
    // The slot is filled before the count drops, because the last count releases the reader. The
    // shared Settlement keeps the slot valid for a fetch that ends after the lookup has moved on.
    if (!all->done)
        all->documents[index] = std::move(document);
    if (--all->outstanding == 0)
        all->settle();
}

QCoro::Task<std::optional<Json>> GatewayDiscovery::fetchManifest(QString url, bool force)
{
    // `force` has no effect on this path: the DNS query is built the same way each time.
    if (gateway::isDnsTxtManifestUrl(url)) {
        auto pendingFetchDnsTxtManifest = fetchDnsTxtManifest(url);
        co_return co_await pendingFetchDnsTxtManifest;
    }
    // Over HTTPS only: a manifest anyone on the path could rewrite would
    // choose where passwords and tokens go.
    const QString target = force ? gateway::cacheBustedManifestUrl(url, clock_()) : url;
    const QUrl parsed(target, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || parsed.scheme().toLower() != u"https"_s) {
        commonPrint().log(u"gateway manifest skipped, not HTTPS: "_s + urlForLog(QUrl(url)), LogLevel::warning);
        co_return std::nullopt;
    }
    HeaderList headers{{"User-Agent", userAgent_}};
    if (force) {
        headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "no-cache"));
        headers.append(std::pair<QByteArray, QByteArray>("Pragma", "no-cache"));
    }
    // Asked for as bytes rather than JSON because the body goes as text through
    // decodeManifestString, the same decoder that the DNS records use.
    GatewayHttpRequest request{"GET", parsed, std::move(headers), {}, GatewayResponseType::bytes, true};
    QPointer self{this};
    GatewayAnswer answer;
    try {
        auto pendingSend = manifestHttp_->send(std::move(request));
        answer = co_await pendingSend;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self || answer.statusCode != 200)
        co_return std::nullopt;
    const auto* bytes = std::get_if<QByteArray>(&answer.body);
    if (!bytes)
        co_return std::nullopt;
    co_return gateway::decodeManifestString(QString::fromUtf8(*bytes));
}

QCoro::Task<std::optional<Json>> GatewayDiscovery::fetchDnsTxtManifest(QString url)
{
    const std::optional<QString> name = gateway::dnsTxtNameFromManifestUrl(url);
    if (!name)
        co_return std::nullopt;
    const QByteArray query = "?name=" + QUrl::toPercentEncoding(*name) + "&type=TXT";
    const QStringList endpoints{settings_.dnsQueryResolver + u"/dns-query"_s,
                                settings_.dnsResolveResolver + u"/resolve"_s};
    QPointer self{this};
    // The second resolver is asked when the first gives no answer, a status other than 200, a body
    // that is no object, or no record that decodes.
    for (const QString& endpoint : endpoints) {
        // Joined in encoded form so that the name is not encoded twice: a "%20" in the query must
        // not turn into "%2520".
        const QUrl resolver = QUrl::fromEncoded(QUrl(endpoint).toEncoded() + query, QUrl::StrictMode);
        if (!resolver.isValid() || resolver.host().isEmpty())
            continue;
        GatewayHttpRequest request{"GET",
                                   resolver,
                                   {{"Accept", "application/dns-json"}, {"User-Agent", userAgent_}},
                                   {},
                                   GatewayResponseType::json,
                                   true};
        GatewayAnswer answer;
        try {
            auto pendingSend = resolverHttp_->send(std::move(request));
            answer = co_await pendingSend;
        } catch (...) {
            if (!self)
                co_return std::nullopt;
            continue;
        }
        if (!self)
            co_return std::nullopt;
        const Json* body = answer.statusCode == 200 ? answer.jsonObject() : nullptr;
        if (!body)
            continue;
        // A name can carry TXT records for other purposes, so those that do not decode are passed
        // over and the first that does is taken.
        for (const QString& value : gateway::dnsTxtValues(*body))
            if (auto document = gateway::decodeManifestString(value))
                co_return document;
    }
    co_return std::nullopt;
}

// Warm-up and refresh -----------------------------------------------------

void GatewayDiscovery::startWarmUp(bool force)
{
    // Nobody awaits this task, so warmUpGateways has to catch its own exceptions.
    auto warmUp = warmUpGateways(force); // runs on its own
}

QCoro::Task<void> GatewayDiscovery::warmUpGateways(bool force)
{
    const Running running(this, running_);
    try {
        const qint64 lastProbe = storedInt(key(lastProbeKey)).value_or(0);
        const qint64 now = clock_();
        // With an interval of 1000 and a last start at 5000, a call at 5999 returns and one at
        // 6000 goes on. No stored start reads as 0 and does not hold the warm-up back.
        if (!force && lastProbe > 0 && now - lastProbe < settings_.warmUpInterval.count())
            co_return;
        // Before the first wait: a second warm-up started meanwhile sees it.
        if (preferences_)
            preferences_->setInt(key(lastProbeKey), now);
        QPointer self{this};
        auto pendingSelectBestGatewayFromDiscovery = selectBestGatewayFromDiscovery(force, {});
        const std::optional<QString> winner = co_await pendingSelectBestGatewayFromDiscovery;
        // Without a winner the current and stored choices stay as they are, unlike in
        // loadGatewayBaseUrl, which clears them.
        if (!self || !winner)
            co_return;
        clearGatewayFailure(*winner);
        resolvedBaseUrl_ = *winner;
        storeCachedGatewayBaseUrl(*winner, now);
    } catch (...) {
        // A warm-up only prepares the next request's choice.
    }
}

void GatewayDiscovery::refreshDiscovery()
{
    removeCachedGatewayBaseUrl();
    removeCachedManifestUrl();
    if (preferences_) {
        preferences_->remove(key(lastProbeKey));
        if (!scope_.isEmpty())
            preferences_->remove(lastProbeKey);
    }
    resolvedBaseUrl_.reset();
    // A pending lookup is not stopped, only detached: callers already waiting still get its
    // result, while new ones start their own.
    resolving_.reset();
    forceFreshDiscovery_ = true;
}

// Cool-down ---------------------------------------------------------------

void GatewayDiscovery::markGatewayFailure(const QString& baseUrl) { cooldowns_.markFailure(baseUrl); }

void GatewayDiscovery::clearGatewayFailure(const QString& baseUrl) { cooldowns_.clear(baseUrl); }

bool GatewayDiscovery::isGatewayCoolingDown(const QString& baseUrl) { return cooldowns_.isCoolingDown(baseUrl); }

// Renews the stored time as well, so a base URL that keeps working does not become stale. The
// in-memory choice is left alone.
void GatewayDiscovery::markGatewaySuccess(const QString& baseUrl) { storeCachedGatewayBaseUrl(baseUrl, clock_()); }

void GatewayDiscovery::forgetResolvedGateway(const QString& baseUrl)
{
    // Compared first, so that a late failure of an earlier base URL does not drop a newer choice.
    if (resolvedBaseUrl_ == baseUrl)
        resolvedBaseUrl_.reset();
    removeCachedGatewayBaseUrl(baseUrl);
}

bool GatewayDiscovery::isRetiredGatewayBaseUrl(const QString& baseUrl) const
{
    return retiredBaseUrls_.contains(stripTrailingSlash(baseUrl.trimmed()));
}

bool GatewayDiscovery::isRetiredManifestUrl(const QString& url) const
{
    return retiredManifestUrls_.contains(stripTrailingSlash(url.trimmed()));
}

// Stored values -----------------------------------------------------------

QString GatewayDiscovery::key(const QString& plain) const { return scope_.isEmpty() ? plain : plain + u'.' + scope_; }

std::optional<QString> GatewayDiscovery::storedText(const QString& name) const
{
    if (!preferences_)
        return std::nullopt;
    try {
        auto value = preferences_->getString(name);
        // A blank value counts as missing, so it can never become a base URL or manifest URL to
        // contact.
        if (value && value->trimmed().isEmpty())
            return std::nullopt;
        return value;
    } catch (const PreferencesError&) {
        return std::nullopt; // a value of another kind is no value
    }
}

std::optional<qint64> GatewayDiscovery::storedInt(const QString& name) const
{
    if (!preferences_)
        return std::nullopt;
    try {
        return preferences_->getInt(name);
    } catch (const PreferencesError&) {
        return std::nullopt;
    }
}

std::optional<QString> GatewayDiscovery::cachedGatewayBaseUrl() const { return storedText(key(baseUrlKey)); }

qint64 GatewayDiscovery::cachedGatewayUpdatedAt() const { return storedInt(key(updatedAtKey)).value_or(0); }

void GatewayDiscovery::storeCachedGatewayBaseUrl(const QString& baseUrl, qint64 time)
{
    if (!preferences_)
        return;
    // Every success stores its time; the base URL is rewritten only when it
    // changed (each change rewrites the preferences file).
    const auto store = [this, &baseUrl, time](const QString& urlKey, const QString& timeKey) {
        // A missing or unreadable value differs from any base URL, so it is written here.
        if (storedText(urlKey) != baseUrl)
            preferences_->setString(urlKey, baseUrl);
        preferences_->setInt(timeKey, time);
    };
    store(key(baseUrlKey), key(updatedAtKey));
    if (!scope_.isEmpty())
        store(baseUrlKey, updatedAtKey);
}

void GatewayDiscovery::removeCachedGatewayBaseUrl(const std::optional<QString>& onlyIf)
{
    if (!preferences_)
        return;
    // The scoped and plain copies are compared separately, since they may differ: if the scoped
    // key holds A and the plain one B, removing B leaves A and its time in place. URL and time go
    // together, so no time is left behind without its URL.
    if (!onlyIf || storedText(key(baseUrlKey)) == onlyIf) {
        preferences_->remove(key(baseUrlKey));
        preferences_->remove(key(updatedAtKey));
    }
    if (!scope_.isEmpty() && (!onlyIf || storedText(baseUrlKey) == onlyIf)) {
        preferences_->remove(baseUrlKey);
        preferences_->remove(updatedAtKey);
    }
}

std::optional<QString> GatewayDiscovery::cachedManifestUrl() const { return storedText(key(manifestUrlKey)); }

void GatewayDiscovery::storeCachedManifestUrl(const QString& url)
{
    if (!preferences_)
        return;
    preferences_->setString(key(manifestUrlKey), url);
    if (!scope_.isEmpty())
        preferences_->setString(manifestUrlKey, url);
}

void GatewayDiscovery::removeCachedManifestUrl(const std::optional<QString>& onlyIf)
{
    if (!preferences_)
        return;
    // As with the base URL, each copy goes only if it holds the given URL itself; without onlyIf
    // both go.
    if (!onlyIf || storedText(key(manifestUrlKey)) == onlyIf)
        preferences_->remove(key(manifestUrlKey));
    if (!scope_.isEmpty() && (!onlyIf || storedText(manifestUrlKey) == onlyIf))
        preferences_->remove(manifestUrlKey);
}

} // namespace tovra
