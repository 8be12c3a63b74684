/*
 * Turns manifest texts and resolver answers into gateway base URLs, and derives the cache-busting
 * URL and the storage suffix used around them. A text passes through decodeManifestString(), as
 * JSON or as base64 of JSON, and the resulting object through gatewayUrlsFromManifest(). For DNS
 * sources the record name comes from the URL, and dnsTxtValues() gives the texts found in the
 * resolver's answer. Malformed input gives an empty result instead of an exception, and no state
 * is kept between calls.
 */
#include "gateway/gateway_manifest.h"

#include "gateway/gateway_answer.h"
#include "gateway/gateway_http.h"
#include "gateway/gateway_settings.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace tovra::gateway {

namespace {

// Manifests are small; anything nested deeper is no manifest.
constexpr int maxManifestDepth = 64;

std::optional<Json> parseObject(const QByteArray& bytes)
{
    // The nesting is checked on the raw bytes before a document is built from them. With
    // exceptions turned off, a syntax error comes back as a discarded value.
    if (!jsonShapeWithin(bytes, maxManifestDepth))
        return std::nullopt;
    Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // The stateless flag makes a sequence cut off at the end of the bytes count as an error too; a
    // stateful decoder would keep it and wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Accepts a single string as well as an array of them. Array items of other types are skipped, and
// a missing key gives an empty list.
QStringList textItems(const Json& document, const char* key)
{
    QStringList out;
    const auto it = document.find(key);
    if (it == document.end())
        return out;
    if (it->is_string()) {
        out.append(QString::fromStdString(it->get<std::string>()));
    } else if (it->is_array()) {
        for (const Json& item : *it)
            if (item.is_string())
                out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

} // namespace

QStringList uniqueStrings(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts) {
        const QString t = text.trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out.append(t);
    }
    return out;
}

std::optional<QString> decodeBase64Text(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    // Four characters carry three bytes, so a remainder of one holds only six bits and can't be
    // valid. Remainders of two and three are padded below: "YWI" becomes "YWI=" and decodes to
    // "ab".
    if (text.size() % 4 == 1)
        return std::nullopt;
    while (bytes.size() % 4 != 0)
        bytes.append('=');
    // Each alphabet has to fit the whole text, since decoding aborts at a foreign character. Bytes
    // that aren't UTF-8 also move on to the next alphabet.
    for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        const auto decoded = QByteArray::fromBase64Encoding(bytes, alphabet | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        if (auto utf8 = strictUtf8(decoded.decoded))
            return utf8;
    }
    return std::nullopt;
}

std::optional<Json> decodeManifestString(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // JSON is tried before whitespace is removed, because spaces inside its strings belong to the
    // values.
    if (auto json = parseObject(trimmed.toUtf8()))
        return json;
    QString compact;
    compact.reserve(trimmed.size());
    for (const QChar c : trimmed)
        if (!c.isSpace())
            compact.append(c);
    const auto decoded = decodeBase64Text(compact);
    if (!decoded)
        return std::nullopt;
    return parseObject(decoded->toUtf8());
}

bool isDnsTxtManifestUrl(const QString& url)
{
    return url.startsWith(u"dns-txt://"_s, Qt::CaseInsensitive) || url.startsWith(u"txt://"_s, Qt::CaseInsensitive);
}

std::optional<QString> dnsTxtNameFromManifestUrl(const QString& url)
{
    QString rest;
    if (url.startsWith(u"dns-txt://"_s, Qt::CaseInsensitive))
        rest = url.mid(10);
    else if (url.startsWith(u"txt://"_s, Qt::CaseInsensitive))
        rest = url.mid(6);
    else
        return std::nullopt;
    // After the scheme, "name/?a=1#b" is cut to "name/?a=1", then "name/", then "name".
    // Percent-decoding comes last, so that an encoded "#" or "?" isn't taken for a delimiter.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest.truncate(hash);
    if (const qsizetype query = rest.indexOf(u'?'); query >= 0)
        rest.truncate(query);
    rest = stripTrailingSlash(rest.trimmed()).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

QStringList dnsTxtValues(const Json& body)
{
    QStringList values;
    if (!body.is_object())
        return values;
    const auto answer = body.find("Answer");
    if (answer == body.end() || !answer->is_array())
        return values;
    for (const Json& entry : *answer) {
        if (!entry.is_object())
            continue;
        const auto type = entry.find("type");
        // 16 is the TXT record type; other records in the answer, such as a CNAME on the way, are
        // passed over. An entry whose type is missing or isn't a number is still read.
        if (type != entry.end() && type->is_number() && type->get<double>() != 16)
            continue;
        const auto data = entry.find("data");
        if (data == entry.end() || data->is_null())
            continue;
        const QString value = decodeDnsTxtData(jsonText(*data));
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

QString unescapeDnsTxtChunk(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after a backslash is taken as it is, so an escaped backslash gives one and
        // can't escape what follows. A lone backslash at the end stays.
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        out.append(text[i]);
    }
    return out;
}

QString decodeDnsTxtData(const QString& raw)
{
    const QString text = raw.trimmed();
    // Quoted chunks: '"', then escaped characters or anything but '"', then
    // '"'. A chunk left open ends at its last escaped quote, as a
    // backtracking match would; scanned in one pass.
    QString joined;
    bool found = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] != u'"') {
            ++i;
            continue;
        }
        const qsizetype start = i + 1;
        qsizetype j = start;
        qsizetype lastEscapedQuote = -1;
        while (j < n && text[j] != u'"') {
            if (text[j] == u'\\' && j + 1 < n) {
                if (text[j + 1] == u'"')
                    lastEscapedQuote = j + 1;
                // Stepping over both characters keeps an escaped quote from ending the chunk.
                j += 2;
            } else {
                ++j;
            }
        }
        qsizetype end = j < n ? j : lastEscapedQuote;
        if (end < 0)
            break; // no closing quote anywhere after this one
        joined += unescapeDnsTxtChunk(text.mid(start, end - start));
        found = true;
        i = end + 1;
    }
    return found ? joined : text;
}

QStringList gatewayUrlsFromManifest(const Json& document, const QStringList& retiredBaseUrls)
{
    if (!document.is_object())
        return {};
    QStringList urls;
    for (const char* key : {"gateways", "gateway", "api"})
        for (const QString& url : textItems(document, key))
            if (url.startsWith(u"https://"_s)) {
                // The slash goes before the comparison, so an entry of retiredBaseUrls matches
                // only when it is written without one.
                const QString base = stripTrailingSlash(url);
                if (!retiredBaseUrls.contains(base))
                    urls.append(base);
            }
    return uniqueStrings(urls);
}

QString cacheBustedManifestUrl(const QString& url, qint64 nowMs)
{
    QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    // Other schemes, such as the DNS ones, come back untouched.
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https"))
        return url;
    QUrlQuery query(parsed);
    // An earlier "_" is removed first, so that repeated calls replace the value instead of piling
    // up parameters.
    query.removeAllQueryItems(u"_"_s);
    query.addQueryItem(u"_"_s, QString::number(nowMs));
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

QString gatewayCacheScope(const QString& fallbackBaseUrl, const QStringList& manifestUrls)
{
    QStringList manifests;
    for (const QString& url : manifestUrls)
        manifests.append(stripTrailingSlash(url.trimmed()));
    manifests = uniqueStrings(manifests);
    if (manifests.isEmpty())
        return {};
    // Hashing a JSON form keeps the boundaries between the URLs distinct. The order of the
    // manifests counts, and a change to this layout or to the trimming gives a new suffix, under
    // which choices stored earlier are no longer found.
    Json text = Json::object();
    text["fallback"] = stripTrailingSlash(fallbackBaseUrl).toStdString();
    Json list = Json::array();
    for (const QString& url : manifests)
        list.push_back(url.toStdString());
    text["manifests"] = std::move(list);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(text.dump()), QCryptographicHash::Sha256);
    // 16 hex digits keep the first 64 bits of the digest.
    return QString::fromLatin1(digest.toHex().left(16));
}

} // namespace tovra::gateway
