/*
 * Checks how gateway addresses are dug out of a manifest that may arrive as JSON, as base64 or as
 * DNS TXT data. Text goes through decodeDnsTxtData when it comes from DNS, then
 * decodeManifestString, then gatewayUrlsFromManifest, and the first test follows that whole path.
 * The others feed single steps with malformed, deeply nested or very long input. Everything runs
 * on literals, without a network.
 */
#include "gateway/gateway_manifest.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra::gateway {
namespace {

const QByteArray document =
    R"({"gateways":["https://a.example/","http://b.example"],"gateway":"https://a.example","api":[5]})";

QString base64Lines(const QByteArray& bytes, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    const QString text = QString::fromLatin1(bytes.toBase64(options));
    QString out;
    // The index moves by 10, so i % 20 is 0 or 10 and the two kinds of line break alternate,
    // starting with the one that has spaces and a tab.
    for (qsizetype i = 0; i < text.size(); i += 10)
        out += text.mid(i, 10) + (i % 20 ? u"\n"_s : u" \r\n\t"_s);
    return out;
}

TEST(GatewayManifest, BaseUrlsFromEveryFormOfTheSameDocument)
{
    const QStringList expected{u"https://a.example"_s};
    const QString b64 = QString::fromLatin1(document.toBase64());
    const QString half = b64.left(b64.size() / 2 + 1);
    const struct {
        const char* name;
        QString text;
    } forms[] = {
        {"JSON", QString::fromUtf8(document)},
        {"JSON with spaces around", u"  \n"_s + QString::fromUtf8(document) + u"\n"_s},
        {"base64 with line breaks", base64Lines(document)},
        {"URL-safe base64 without padding",
         base64Lines(document, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)},
        {"TXT data in two quoted chunks", decodeDnsTxtData(u"\""_s + half + u"\" \""_s + b64.mid(half.size()) + u'"')},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const auto decoded = decodeManifestString(form.text);
        // Must be fatal, because the next line dereferences the optional.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(gatewayUrlsFromManifest(*decoded, {}), expected);
    }
    // Addresses passed as the second argument are left out of the result, here the sole one.
    EXPECT_EQ(gatewayUrlsFromManifest(*decodeManifestString(QString::fromUtf8(document)), {u"https://a.example"_s}),
              QStringList{});
    // "gateways" comes before "api" in the result although the text has them the other way round.
    // A single text serves as a list, both trailing slashes go, and the address with a leading
    // space, the number and the unknown key are dropped.
    const Json mixed = Json::parse(R"({"api":["https://c.example//"," https://d.example"],"gateway":7,
                                       "gateways":"https://e.example","extra":["https://f.example"]})");
    EXPECT_EQ(gatewayUrlsFromManifest(mixed, {}), (QStringList{u"https://e.example"_s, u"https://c.example"_s}));
}

TEST(GatewayManifest, WhatIsNoDocumentGivesNone)
{
    // Nesting this deep must be refused without exhausting the stack. The second form has an
    // object outermost, so being a list cannot be what gets it refused.
    const QString deep = QString(100'000, u'[') + QString(100'000, u']');
    const QString deepObject = u"{\"a\":"_s + QString(5'000, u'[') + QString(5'000, u']') + u'}';
    for (const QString& text :
         {u""_s, u"   "_s, u"[1,2]"_s, u"\"text\""_s, u"not base64 at all!"_s,
          QString::fromLatin1(QByteArray("[1]").toBase64()), u"Zm9v"_s /* foo */,
          QString::fromLatin1(QByteArray("\xff\xfe{}", 4).toBase64()), deep, deepObject, QString(256 * 1024, u'A')})
        EXPECT_FALSE(decodeManifestString(text)) << text.left(40).toStdString();
}

TEST(GatewayManifest, TxtAnswersAndTheirChunks)
{
    // A missing type and the text "16" are accepted, type 5 is not. Null data, empty data and the
    // bare text item give nothing, and the number 12 becomes text. After JSON unescaping the third
    // item is two quoted chunks, which join to a"bc\d.
    const Json answer = Json::parse(R"({"Status":0,"Answer":[
        {"name":"_gw.example","type":5,"data":"\"{\\\"gateway\\\":\\\"https://cname.example\\\"}\""},
        {"name":"_gw.example","data":"\"first\""},
        {"type":16,"data":"\"a\\\"b\" \"c\\\\d\""},
        {"type":"16","data":"\"typed as text\""},
        {"type":16,"data":null},
        {"type":16,"data":"\"\""},
        {"type":16,"data":12},
        "not an object"
    ]})");
    EXPECT_EQ(dnsTxtValues(answer), (QStringList{u"first"_s, u"a\"bc\\d"_s, u"typed as text"_s, u"12"_s}));
    EXPECT_TRUE(dnsTxtValues(Json::parse(R"({"Status":3})")).isEmpty());
    EXPECT_TRUE(dnsTxtValues(Json::parse(R"({"Answer":{"data":"x"}})")).isEmpty());

    // Quoted chunks join with nothing between them. A backslash is simply dropped, so \065 gives
    // 065 and not a character code. Without any closed chunk the input comes back as it was; after
    // a closed one, an open tail is discarded.
    const struct {
        QString data;
        QString value;
    } cases[] = {
        {u"plain text"_s, u"plain text"_s},     {u"  \"one\"  "_s, u"one"_s},    {u"\"one\" \"two\""_s, u"onetwo"_s},
        {u"\"esc\\\"aped\""_s, u"esc\"aped"_s}, {u"\"\\065\""_s, u"065"_s},      {u"\"open"_s, u"\"open"_s},
        {u"\"ends on \\\""_s, u"ends on \\"_s}, {u"\"x\" \"unclosed"_s, u"x"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeDnsTxtData(c.data), c.value) << c.data.toStdString();
    // A last backslash has nothing to escape and is kept.
    EXPECT_EQ(unescapeDnsTxtChunk(u"a\\b\\"_s), u"ab\\"_s);

    // A long run of backslashes with no closing quote is read in one pass.
    QElapsedTimer timer;
    timer.start();
    const QString hostile = u"\""_s + QString(200'000, u'\\') + u"x"_s;
    EXPECT_EQ(decodeDnsTxtData(hostile), hostile);
    // One pass takes about 200,000 steps, a scan restarted at each backslash about 20 billion, so
    // a wide limit still tells them apart.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(GatewayManifest, DnsNamesCacheBustingAndScope)
{
    // The scheme matches in any case. Query, fragment, outer spaces and trailing slashes are cut
    // and percent escapes decoded; when no name remains the result is empty.
    const struct {
        QString url;
        std::optional<QString> name;
    } names[] = {
        {u"dns-txt://_gw.example"_s, u"_gw.example"_s},
        {u"TXT://_gw.example/?x=1#f"_s, u"_gw.example"_s},
        {u"dns-txt:// a%2Eb.example// "_s, u"a.b.example"_s},
        {u"dns-txt://"_s, std::nullopt},
        {u"txt://#only"_s, std::nullopt},
        {u"https://m.example"_s, std::nullopt},
    };
    for (const auto& n : names) {
        EXPECT_EQ(dnsTxtNameFromManifestUrl(n.url), n.name) << n.url.toStdString();
        EXPECT_EQ(isDnsTxtManifestUrl(n.url), !n.url.startsWith(u"https"_s));
    }

    // An earlier "_" parameter is removed, not doubled, and the new one goes last.
    EXPECT_EQ(cacheBustedManifestUrl(u"https://m.example/m.json?a=1&_=5&b=2"_s, 1234),
              u"https://m.example/m.json?a=1&b=2&_=1234"_s);
    EXPECT_EQ(cacheBustedManifestUrl(u"HTTPS://m.example/m.json"_s, 7), u"https://m.example/m.json?_=7"_s);
    EXPECT_EQ(cacheBustedManifestUrl(u"dns-txt://_gw.example"_s, 7), u"dns-txt://_gw.example"_s);

    // Pins the exact text for a list with spaces, a trailing slash, an empty item and a DNS
    // address, so a change in how it is derived shows here.
    EXPECT_EQ(gatewayCacheScope(u"https://gw.example/"_s, {u" https://m.example/m.json/ "_s, u"dns-txt://_gw.example"_s,
                                                           u""_s, u"https://m.example/m.json"_s}),
              u"88908c26c3c6e01a"_s);
    EXPECT_EQ(gatewayCacheScope(u"https://gw.example"_s, {}), QString());
    // Trimming comes before comparing, so " a " and "a" are one entry, at the first one's place.
    EXPECT_EQ(uniqueStrings({u" a "_s, u""_s, u"a"_s, u"b"_s, u"  "_s}), (QStringList{u"a"_s, u"b"_s}));
}

} // namespace
} // namespace tovra::gateway
