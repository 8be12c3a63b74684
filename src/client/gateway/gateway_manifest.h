#pragma once
// Reading discovery manifests: a JSON object that lists gateway base URLs
// under "gateways", "gateway" and "api", served as JSON or as base64 of it,
// over HTTPS or in DNS TXT records (read through DNS-over-HTTPS resolvers
// that answer in the JSON form). Everything here is pure: the fetching lives
// in GatewayDiscovery.
#include "common/json.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tovra::gateway {

// Trimmed, empty ones dropped, each kept at its first occurrence.
QStringList uniqueStrings(const QStringList& texts);

// The document of a manifest text: JSON, else base64 (standard or URL-safe,
// "=" optional, whitespace anywhere) of JSON; only a JSON object counts.
std::optional<Json> decodeManifestString(const QString& text);
// Base64 with the standard alphabet, else the URL-safe one, read as UTF-8.
std::optional<QString> decodeBase64Text(const QString& text);

// "dns-txt://" or "txt://", in any case.
bool isDnsTxtManifestUrl(const QString& url);
// The DNS name of such a URL: no fragment, query or trailing "/",
// percent-decoded.
std::optional<QString> dnsTxtNameFromManifestUrl(const QString& url);
// The TXT values of a resolver's JSON answer, in order.
QStringList dnsTxtValues(const Json& body);
// The joined contents of a TXT record's quoted chunks, else the text.
QString decodeDnsTxtData(const QString& text);
QString unescapeDnsTxtChunk(const QString& text);

// The HTTPS base URLs a manifest names, without trailing "/", retired ones
// dropped, each once.
QStringList gatewayUrlsFromManifest(const Json& document, const QStringList& retiredBaseUrls);

// The URL with its "_" query parameter set to `nowMs` (HTTP(S) URLs only), so
// that no cache on the way answers for the source.
QString cacheBustedManifestUrl(const QString& url, qint64 nowMs);

// The suffix of the stored discovery keys: a build with other endpoints never
// reads another build's choice. Empty when there are no manifests.
QString gatewayCacheScope(const QString& fallbackBaseUrl, const QStringList& manifestUrls);

} // namespace tovra::gateway
