/*
 * Carries a gateway call from path and JSON to a checked answer. requestJson calls signedRequest,
 * which walks through base URLs and has sendTo do the work on each; sendTo registers the device if
 * needed, signs, sends and repairs refusals. The clock offset learned from one answer is shared by
 * all later signatures of the client. After each wait on the network or a base URL the coroutines
 * check a QPointer before touching members, because the client may be destroyed meanwhile.
 */
#include "gateway/gateway_client.h"

#include "gateway/gateway_discovery.h"

#include "preferences/preferences.h"
#include "platform/protected_storage/protected_storage.h"
#include "network/request.h"
#include "common/utils.h"
#include "common/web_address.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Counts base URLs per request, while maxSends counts sends on one of them, so a request goes out
// at most 4 * 3 = 12 times from the loops here, registrations aside.
constexpr int maxAttempts = 4;
constexpr int maxSends = 3;
// Both limits are in seconds and inclusive: a difference of 1 is ignored, and one beyond 604800 /
// 86400 = 7 days is not believed.
constexpr qint64 minClockOffset = 2;
constexpr qint64 maxClockOffset = 604'800;
const QString registerPath = u"/client/device/register"_s;

// Replaces every header of that name (case ignored) with the one given.
void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value)
{
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

// Its kind is cancelled, which shouldFailoverError refuses, so a vanished client does not start
// another attempt.
RequestException gone()
{
    return RequestException(RequestException::Kind::cancelled, u"The gateway client went away"_s,
                            QNetworkReply::OperationCanceledError);
}

// Gives null for members that are not objects, which lets serverTimeOf nest the calls for "error"
// and "extra".
const Json* objectMember(const Json* obj, const char* key)
{
    if (!obj || !obj->is_object())
        return nullptr;
    const auto it = obj->find(key);
    return it != obj->end() && it->is_object() ? &*it : nullptr;
}

// An HTTP date (RFC 9110): the IMF-fixdate, or one of the two obsolete forms.
std::optional<qint64> parseHttpDate(const QString& raw, qint64 nowSeconds)
{
    // Collapses runs of spaces, so the padded day in "Nov  6" fits the single "d" of the second
    // format.
    const QString text = raw.simplified();
    const QLocale c = QLocale::c();
    for (const auto& format : {u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s, u"ddd MMM d hh:mm:ss yyyy"_s}) {
        QDateTime parsed = c.toDateTime(text, format);
        if (!parsed.isValid())
            continue;
        // Relabels the parsed clock time as UTC without converting it; "GMT" is just literal text
        // in the format, so the value was read as local time.
        parsed.setTimeSpec(Qt::UTC);
        return parsed.toSecsSinceEpoch();
    }
    // "Tuesday, 15-Dec-26 08:49:37 GMT". The day name is left out: Qt reads
    // the two-digit year as 19yy and would find the day name wrong for it.
    const qsizetype comma = text.indexOf(u", "_s);
    if (comma <= 0)
        return std::nullopt;
    QDateTime parsed = c.toDateTime(text.mid(comma + 2), u"dd-MMM-yy hh:mm:ss 'GMT'"_s);
    if (!parsed.isValid())
        return std::nullopt;
    parsed.setTimeSpec(Qt::UTC);
    // The year with those two digits that is at most 50 years ahead.
    const int nowYear = QDateTime::fromSecsSinceEpoch(nowSeconds, Qt::UTC).date().year();
    // Takes the century of the current year, then steps back if that is too far ahead. In 2026,
    // "26" gives 2026, while "94" gives 2094, which is above 2076 and becomes 1994.
    int year = nowYear - nowYear % 100 + parsed.date().year() % 100;
    if (year > nowYear + 50)
        year -= 100;
    parsed = parsed.addYears(year - parsed.date().year());
    return parsed.isValid() ? std::optional<qint64>(parsed.toSecsSinceEpoch()) : std::nullopt;
}

// The body's error.extra.serverTime comes first, as an integer, a float or a decimal string. If it
// is missing or unusable, the Date header is read instead.
std::optional<qint64> serverTimeOf(const GatewayAnswer& answer, qint64 nowSeconds)
{
    const Json* extra = objectMember(objectMember(answer.jsonObject(), "error"), "extra");
    if (extra) {
        const auto it = extra->find("serverTime");
        if (it != extra->end()) {
            // An unsigned value above the signed range is capped, since a plain cast would turn it
            // negative; the capped time is then too far off to be accepted as an offset.
            if (it->is_number_integer())
                return it->is_number_unsigned() ? qint64(std::min<quint64>(it->get<quint64>(), quint64(LLONG_MAX)))
                                                : it->get<qint64>();
            if (it->is_number_float()) {
                const double d = it->get<double>();
                // Converting a double outside the range of qint64 is undefined, so NaN, infinities
                // and huge values are kept out before the cast.
                if (std::isfinite(d) && std::fabs(d) < 9.0e18)
                    return qint64(std::trunc(d));
            }
            if (it->is_string()) {
                bool ok = false;
                const qint64 v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok, 10);
                if (ok)
                    return v;
            }
        }
    }
    const auto date = answer.header("date");
    if (!date)
        return std::nullopt;
    return parseHttpDate(*date, nowSeconds);
}

} // namespace

// The host is a placeholder that lets QUrl parse and encode the path; it is removed again with the
// scheme and any fragment. "client/a b" becomes "/client/a%20b".
QByteArray gatewayRequestTarget(const QString& path)
{
    const QUrl url(u"https://gateway.invalid"_s + (path.startsWith(u'/') ? path : u'/' + path), QUrl::TolerantMode);
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
}

// userAgent_ reads settings_, not the parameter, which has been moved from by then. This relies on
// settings_ being declared before userAgent_ in the class.
GatewayClient::GatewayClient(GatewaySettings settings, GatewayDeviceStore& devices,
                             std::unique_ptr<GatewayBaseUrls> baseUrls, GatewayClock clock, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), userAgent_(userAgentForVersion(settings_.appVersion)),
      devices_(devices), baseUrls_(std::move(baseUrls)), clock_(std::move(clock)),
      http_(new GatewayHttp(settings_, this))
{}

GatewayClient::~GatewayClient() = default;

QCoro::Task<void> GatewayClient::warmUpGateways(bool force) { return baseUrls_->warmUpGateways(force); }

void GatewayClient::refreshDiscovery() { baseUrls_->refreshDiscovery(); }

qint64 GatewayClient::nowSeconds() const { return clock_() / 1000; }

// Says whether a request may be repeated on another base URL: any GET, and the three paths below
// whatever the method. Other requests end with their first answer or error.
bool GatewayClient::canRetryGatewayRequest(const QString& method, const QString& path)
{
    if (method.toUpper() == u"GET")
        return true;
    const QString p = gateway::pathWithoutQuery(path);
    return p == registerPath || p == u"/client/auth/login" || p == u"/client/auth/refresh";
}

// The path must match in full once its query is cut off: "/client/account?x=1" is in the list,
// "/client/account/x" is not.
bool GatewayClient::shouldPreferFreshGateway(const QString& path)
{
    static const QStringList fresh{u"/client/auth/config"_s,  u"/client/auth/login"_s, u"/client/auth/refresh"_s,
                                   u"/client/update/check"_s, u"/client/account"_s,    u"/client/account/checkin"_s,
                                   u"/client/subscription"_s, u"/client/app-config"_s, u"/client/config/mihomo"_s};
    return fresh.contains(gateway::pathWithoutQuery(path));
}

bool GatewayClient::shouldFailoverResponse(const GatewayAnswer& answer)
{
    return gateway::isFailoverStatus(answer.statusCode);
}

// Needs a non-null pointer. A GatewayException comes from a refused registration: one with status
// 503 or without status fails over, one with 403 does not.
bool GatewayClient::shouldFailoverError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestException& e) {
        // Statuses reach the pipeline as answers, never as errors.
        return e.kind() != RequestException::Kind::cancelled && e.kind() != RequestException::Kind::badStatus;
    } catch (const GatewayException& e) {
        return gateway::isFailoverStatus(e.statusCode()) || e.code() == u"GATEWAY_NETWORK";
    } catch (...) {
        return false;
    }
}

// Returns true only after storing a new offset, which sendTo takes as the reason to sign again.
bool GatewayClient::updateGatewayClockOffset(const GatewayAnswer& answer)
{
    const qint64 now = nowSeconds();
    const auto serverTime = serverTimeOf(answer, now);
    if (!serverTime)
        return false;
    // Measured against the raw clock, not the corrected one, so offsets replace each other instead
    // of adding up: server 1060 and local 1000 give 60 each time.
    const qint64 offset = *serverTime - now;
    const qint64 size = offset < 0 ? -offset : offset;
    if (size < minClockOffset || size > maxClockOffset)
        return false;
    clockOffsetSeconds_ = offset;
    return true;
}

// Registration is remembered per base URL, device and app version, so a change in any of them
// registers again; force skips the cache. It returns the device that the caller signs with.
QCoro::Task<GatewayDevice> GatewayClient::ensureRegisteredDevice(QString baseUrl, bool force)
{
    const GatewayDevice device = devices_.loadOrCreateDevice();
    const QString key = gatewayRegistrationKey(baseUrl, device.deviceId, settings_.appVersion);
    if (!force && devices_.isRegistrationCached(key))
        co_return device;

    Json body = Json::object();
    body["deviceId"] = device.deviceId.toStdString();
    body["publicKeyPem"] = publicKeyToPem(device.keyPair.publicKey()).toStdString();
    body["platform"] = "windows";
    body["appVersion"] = settings_.appVersion.toStdString();
    // Registration goes out without signed headers, as it is the request that hands the gateway
    // the public key.
    GatewayHttpRequest request{"POST",
                               QUrl::fromEncoded(stripTrailingSlash(baseUrl).toUtf8() + registerPath.toUtf8()),
                               {{"User-Agent", userAgent_.toUtf8()}, {"Content-Type", "application/json"}},
                               QByteArray::fromStdString(body.dump()),
                               GatewayResponseType::json,
                               canRetryGatewayRequest(u"POST"_s, registerPath)};
    QPointer self{this};
    auto pendingSend = http_->send(std::move(request));
    const GatewayAnswer answer = co_await pendingSend;
    if (!self)
        throw gone();
    if (answer.statusCode != 200)
        throw gateway::gatewayException(answer, registerPath);
    // Cached only after a 200, so a refused registration is tried again by the next request.
    devices_.markRegistrationCached(key);
    co_return device;
}

// A 200 without a JSON object is refused as well: an array body throws "Gateway request failed
// (200)" with no code.
QCoro::Task<Json> GatewayClient::requestJson(QString method, QString path, std::optional<Json> data, HeaderList headers)
{
    QCoro::Task<GatewayAnswer> sending = signedRequest(method, path, std::move(headers), std::move(data));
    GatewayAnswer answer = co_await sending;
    // Moved out: answers of megabytes are not copied on the UI thread.
    if (answer.statusCode == 200 && answer.jsonObject())
        co_return std::move(std::get<Json>(answer.body));
    throw gateway::gatewayException(answer, path);
}

// Tries base URLs one after another until an answer is final. An answer is final unless the
// request is retryable and the status asks for failover, so a POST outside the retryable paths
// returns even a 503 to its caller.
QCoro::Task<GatewayAnswer> GatewayClient::signedRequest(QString method, QString path, HeaderList headers,
                                                        std::optional<Json> data, GatewayResponseType responseType)
{
    QPointer self{this};
    const QByteArray verb = method.toUpper().toUtf8();
    // Built once: the same bytes are signed and sent.
    const QByteArray body = data ? QByteArray::fromStdString(data->dump()) : QByteArray();
    const QByteArray target = gatewayRequestTarget(path);
    const bool retryable = canRetryGatewayRequest(method, path);

    QStringList tried;
    std::optional<GatewayAnswer> lastFailoverAnswer;
    std::exception_ptr lastError;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        std::optional<QString> baseUrl;
        if (attempt == 0) {
            auto pendingResolveBaseUrl = baseUrls_->resolveBaseUrl(shouldPreferFreshGateway(path));
            baseUrl = co_await pendingResolveBaseUrl;
        } else {
            auto pendingResolveBaseUrlSkipping = baseUrls_->resolveBaseUrlSkipping(tried);
            baseUrl = co_await pendingResolveBaseUrlSkipping;
        }
        if (!self)
            throw gone();
        // Ends the loop when nothing is left, or when the source offers a base URL that has
        // already failed in this request.
        if (!baseUrl || tried.contains(*baseUrl))
            break;

        std::optional<GatewayAnswer> answer;
        std::exception_ptr error;
        try {
            auto pendingSendTo = sendTo(*baseUrl, verb, target, body, headers, responseType, retryable);
            answer = co_await pendingSendTo;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            throw gone();

        if (answer && !(retryable && shouldFailoverResponse(*answer))) {
            baseUrls_->clearGatewayFailure(*baseUrl);
            baseUrls_->markGatewaySuccess(*baseUrl);
            co_return std::move(*answer);
        }
        if (!answer) {
            lastError = error;
            // Errors that must not fail over leave with their own type, so the caller may see a
            // RequestException here rather than GATEWAY_NETWORK.
            if (!(retryable && shouldFailoverError(error)))
                std::rethrow_exception(error);
        }
        // Recorded before the next round, which passes the list to resolveBaseUrlSkipping; without
        // it the same base URL could be offered again.
        tried.append(*baseUrl);
        baseUrls_->markGatewayFailure(*baseUrl);
        baseUrls_->forgetResolvedGateway(*baseUrl);
        if (answer)
            lastFailoverAnswer = std::move(answer);
    }
    // An answer outranks an error even if the error came later: a 503 from the first base URL
    // followed by a network failure on the second returns the 503.
    if (lastFailoverAnswer)
        co_return std::move(*lastFailoverAnswer);
    throw gateway::gatewayTransportException(lastError);
}

QCoro::Task<GatewayAnswer> GatewayClient::sendTo(QString baseUrl, QByteArray verb, QByteArray target, QByteArray body,
                                                 HeaderList headers, GatewayResponseType responseType, bool repeatable)
{
    const QUrl url = QUrl::fromEncoded(stripTrailingSlash(baseUrl).toUtf8() + target, QUrl::StrictMode);
    // The kind unknown counts as a failover error, so a retryable request moves on to another base
    // URL instead of ending here.
    if (!isWebAddress(url))
        throw RequestException(RequestException::Kind::unknown, u"Not a gateway base URL: "_s + urlForLog(url));
    // What is signed must be what goes on the wire.
    if (!url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment).endsWith(target))
        throw RequestException(RequestException::Kind::unknown,
                               u"The request target would change on the way: "_s + urlForLog(url));

    QPointer self{this};
    auto pendingEnsureRegisteredDevice = ensureRegisteredDevice(baseUrl, false);
    GatewayDevice device = co_await pendingEnsureRegisteredDevice;
    if (!self)
        throw gone();
    GatewayAnswer answer;
    // Each round signs afresh and goes on only if the refusal can be mended: a new clock offset, a
    // new nonce or a new registration.
    for (int send = 0; send < maxSends; ++send) {
        // A named request: g++ 12 destroys an aggregate temporary of a
        // co_await expression twice.
        GatewayHttpRequest request{verb, url, {}, body, responseType, repeatable};
        // The signature covers the time the request goes out, however long
        // it waited for a connection: the time stamp is read when its turn
        // comes. One that will wait has its headers made meanwhile on a
        // worker, with the time stamp of now; they serve if that is still
        // the time stamp when its turn comes (it counts seconds), else it is
        // signed then. So requests queued by the hundred hold the thread
        // neither before the first of them goes out nor as each goes out.
        // They serve once: a read that goes out again (see GatewayHttp) is
        // signed anew, with a nonce of its own.
        auto ahead = std::make_shared<std::optional<SignedHeadersAhead>>();
        if (http_->wouldWait(url))
            ahead->emplace(verb, target, body, device, settings_.appVersion, nowSeconds() + clockOffsetSeconds_);
        // Everything is captured by value, as the callback runs later, when the request's turn
        // comes. The shared pointer makes copies of the callback share one set of prepared
        // headers, so resetting it uses them up for all.
        request.completeHeaders = [self, verb, target, body, device, headers, ahead](HeaderList& all) {
            if (!self)
                throw gone();
            // Reads the offset again, so a correction made by another request while this one
            // waited is used.
            const qint64 timestamp = self->nowSeconds() + self->clockOffsetSeconds_;
            std::optional<HeaderList> signedHeaders = *ahead ? (*ahead)->madeFor(timestamp) : std::nullopt;
            ahead->reset();
            if (!signedHeaders)
                signedHeaders = buildSignedHeaders(verb, target, body, device, self->settings_.appVersion, timestamp,
                                                   randomBase64Url());
            all = {{"User-Agent", self->userAgent_.toUtf8()}};
            all += std::move(*signedHeaders);
            if (!body.isEmpty())
                all.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
            // Applied last, so a caller's header replaces one of the same name, signed ones
            // included.
            for (const auto& [name, value] : headers)
                setHeader(all, name, value);
        };
        auto pendingSend = http_->send(std::move(request));
        answer = co_await pendingSend;
        if (!self)
            throw gone();
        // Checked before any repair, so a third refusal is returned as it is, without registering
        // or changing the offset for a send that would not follow.
        if (send == maxSends - 1)
            break;
        // The offset is touched just for a time refusal. If no usable server time comes with it,
        // the answer goes on to the checks below.
        if (gateway::isTimeSyncRequiredResponse(answer) && updateGatewayClockOffset(answer))
            continue;
        if (gateway::isReplayNonceResponse(answer))
            continue;
        if (!gateway::isUnknownDeviceResponse(answer))
            break;
        // Forgotten first, so that if registering again fails, the cache no longer claims this
        // base URL knows the device.
        devices_.forgetRegistration(gatewayRegistrationKey(baseUrl, device.deviceId, settings_.appVersion));
        auto reregistering = ensureRegisteredDevice(baseUrl, true);
        device = co_await reregistering;
        if (!self)
            throw gone();
    }
    co_return answer;
}

// The objects are allocated and not deleted, so they stay usable while other statics are destroyed
// at exit. The devices must be initialised first, since the client keeps a reference to them.
GatewayClient& gatewayClient()
{
    // Both live for the run.
    static auto* devices = new GatewayDeviceStore(preferencesStore(), platform::protectedStorage());
    static auto* client = [] {
        GatewaySettings settings = defaultGatewaySettings();
        // Set before the settings are copied, so the client and its discovery both get the
        // certificates.
        settings.extraCaCertificates = buildTrustedGatewayCertificates();
        return new GatewayClient(
            settings, *devices, std::make_unique<GatewayDiscovery>(settings, preferencesStore(), systemGatewayClock()));
    }();
    return *client;
}

} // namespace tovra
