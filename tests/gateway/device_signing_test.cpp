/*
 * Tests for the gateway's Ed25519 keys, text encoders, request signing and stored device identity.
 * The crypto and signing tests use one fixed seed, so whole signatures can be compared with
 * literals. The device store tests share a fixture that pairs a preferences file in a temporary
 * folder with a fake protected storage. They play a later run by building a second store over the
 * same two places, so what they prove is what was stored and not what one object remembers.
 */
#include "gateway/gateway_crypto.h"
#include "gateway/gateway_device_store.h"
#include "gateway/gateway_signing.h"

#include "common/preferences_store.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "support/fake_protected_storage.h"
#include "support/wait_until.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

// Ed25519 signing has no random part, so this seed gives the same public key and the same
// signature for a given text on every run. The literals below depend on it.
const QByteArray rfcSeed = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");

TEST(GatewayCrypto, MatchesRfc8032TestOne)
{
    const auto pair = Ed25519KeyPair::fromSeed(rfcSeed);
    EXPECT_EQ(pair.publicKey().toHex(), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    EXPECT_EQ(pair.sign("").toHex(), "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc"
                                     "61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    // The key is wrapped in a fixed 12-byte prefix, 44 bytes in all, which base64 turns into 60
    // characters with one "=".
    EXPECT_EQ(
        publicKeyToPem(pair.publicKey()),
        u"-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n-----END PUBLIC KEY-----\n"_s);
}

TEST(GatewayCrypto, EncodersAndShapes)
{
    EXPECT_EQ(sha256Base64Url(""), u"47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"_s);
    // The bytes fb ff split into the six-bit values 62, 63 and 60. Those are the two characters
    // where base64url differs from plain base64, then "8"; the closing "=" is dropped.
    EXPECT_EQ(base64UrlNoPadding(QByteArray::fromHex("fbff")), u"-_8"_s);
    const QString a = randomBase64Url();
    // Without padding, 24 characters carry 18 bytes.
    EXPECT_EQ(a.size(), 24);
    EXPECT_NE(a, randomBase64Url());
    // One byte short here and one byte long below: a wrong length must throw and not be padded or
    // cut.
    EXPECT_THROW(Ed25519KeyPair::fromSeed(QByteArray(31, 'x')), GatewayCryptoError);
    EXPECT_THROW(publicKeyToPem(QByteArray(33, 'x')), GatewayCryptoError);
    // Any key: three lines, the middle one 60 base64 characters.
    const QStringList lines = publicKeyToPem(Ed25519KeyPair::generate().publicKey()).split(u'\n');
    // The text ends in a newline, so the split gives a fourth, empty piece. This is an ASSERT
    // because the lines below index into the list.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].size(), 60);
    // Twelve prefix bytes fill exactly 16 base64 characters, so this start does not change with
    // the key.
    EXPECT_TRUE(lines[1].startsWith(u"MCowBQYDK2VwAyEA"_s));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST(GatewaySigning, SignsTheSevenLines)
{
    const GatewayDevice device{u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, Ed25519KeyPair::fromSeed(rfcSeed)};
    // Order: method, path, hash of the body, time stamp, nonce, device id, version. The hash is
    // the one for an empty body, and no newline follows the last line.
    const QByteArray expectedText = "GET\n/client/account\n47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU\n1700000000\n"
                                    "BBBBBBBBBBBBBBBBBBBBBBBB\nAAAAAAAAAAAAAAAAAAAAAAAA\n1.0.0";
    // The method goes in as "get" and must come out in upper case.
    EXPECT_EQ(gatewayTextToSign("get", "/client/account", "", 1700000000, u"BBBBBBBBBBBBBBBBBBBBBBBB"_s,
                                device.deviceId, u"1.0.0"_s),
              expectedText);
    const HeaderList headers =
        buildSignedHeaders("GET", "/client/account", "", device, u"1.0.0"_s, 1700000000, u"BBBBBBBBBBBBBBBBBBBBBBBB"_s);
    // The comparison covers the order of the headers too. The signature is 64 bytes, so 86
    // characters without padding.
    const HeaderList expected{
        {"X-Device-Id", "AAAAAAAAAAAAAAAAAAAAAAAA"},
        {"X-Timestamp", "1700000000"},
        {"X-Nonce", "BBBBBBBBBBBBBBBBBBBBBBBB"},
        {"X-App-Version", "1.0.0"},
        {"X-Signature", "sXzrkbchTgi1uQ9hf3eR0BhuNB3RolXvjeLqSdl19cL0o1qsl5c0SbVXRt0ppYtq_37X3aQqYIwqNN6rwI0ICA"},
    };
    EXPECT_EQ(headers, expected);
}

// Headers made ahead on a worker serve only the time stamp they were made
// for, and are what signing then gives with their nonce.
TEST(GatewaySigning, HeadersMadeAheadServeOnlyTheirTimeStamp)
{
    const GatewayDevice device{u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, Ed25519KeyPair::fromSeed(rfcSeed)};
    const QByteArray body = R"({"planId":1})";
    const SignedHeadersAhead ahead("POST", "/client/store/order", body, device, u"1.0.0"_s, 1700000000);
    std::optional<HeaderList> made;
    // madeFor gives nothing until the worker is done, so it is polled. Waiting first also means
    // that the two empty answers below come from the time stamp and not from unfinished work.
    ASSERT_TRUE(test::waitUntil([&] { return (made = ahead.madeFor(1700000000)).has_value(); }));
    EXPECT_FALSE(ahead.madeFor(1700000001));
    EXPECT_FALSE(ahead.madeFor(1699999999));
    ASSERT_EQ(made->size(), 5);
    // The nonce is chosen inside, so it is read back from the third header. Signing again with it
    // must give equal headers, signature included.
    const QByteArray nonce = made->at(2).second;
    EXPECT_EQ(nonce.size(), 24);
    EXPECT_EQ(*made, buildSignedHeaders("POST", "/client/store/order", body, device, u"1.0.0"_s, 1700000000,
                                        QString::fromLatin1(nonce)));
}

// The members are initialised in the order they are declared, so root must stay ahead of
// prefsPath, which is built from it.
class DeviceStoreTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString prefsPath = root.path() + u"/home/shared_preferences.json"_s;
    FakeProtectedStorage secrets;

    std::unique_ptr<PreferencesStore> openPrefs() { return PreferencesStore::open(prefsPath); }
};

TEST_F(DeviceStoreTest, MakesTheDeviceOnceAndReadsItBack)
{
    auto prefs = openPrefs();
    GatewayDeviceStore store(prefs.get(), secrets);
    const GatewayDevice first = store.loadOrCreateDevice();
    EXPECT_EQ(first.deviceId.size(), 24);
    EXPECT_EQ(store.loadOrCreateDevice().deviceId, first.deviceId);
    // Still one put after two calls: the second call read the stored pair and wrote no new key.
    EXPECT_EQ(secrets.puts, 1);
    EXPECT_FALSE(prefs->contains(u"gateway_ed25519_private_key"_s));
    // 32 bytes in padded base64 take 44 characters, so the stored key keeps its "=", unlike the
    // signature header.
    EXPECT_EQ(prefs->getString(u"gateway_ed25519_public_key"_s)->size(), 44);

    auto again = openPrefs(); // a later run
    GatewayDeviceStore later(again.get(), secrets);
    EXPECT_EQ(later.loadOrCreateDevice().deviceId, first.deviceId);
    EXPECT_EQ(later.loadOrCreateDevice().keyPair.publicKey(), first.keyPair.publicKey());
}

TEST_F(DeviceStoreTest, BrokenOrMismatchedValuesMakeANewDevice)
{
    const QString goodSeed = QString::fromLatin1(rfcSeed.toBase64(QByteArray::Base64UrlEncoding));
    const QString goodPublic =
        QString::fromLatin1(Ed25519KeyPair::fromSeed(rfcSeed).publicKey().toBase64(QByteArray::Base64UrlEncoding));
    const QString otherPublic =
        QString::fromLatin1(Ed25519KeyPair::generate().publicKey().toBase64(QByteArray::Base64UrlEncoding));
    // Each case but the first spoils one value of a good set. kept says whether the id and the
    // seed both survive; when it is false, both must be replaced, even if only one was bad.
    struct Case {
        const char* name;
        QString id, seed, publicKey;
        bool kept;
    } cases[] = {
        {"intact", u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, goodSeed, goodPublic, true},
        {"public key of another pair", u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, goodSeed, otherPublic, false},
        {"seed not base64url", u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, u"not*base64"_s, goodPublic, false},
        {"short seed", u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, u"AAAA"_s, goodPublic, false},
        {"id of another shape", u"short"_s, goodSeed, goodPublic, false},
        {"no private key", u"AAAAAAAAAAAAAAAAAAAAAAAA"_s, QString(), goodPublic, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are emptied so that no case reads what the one before it stored.
        QFile::remove(prefsPath);
        secrets.values.clear();
        auto prefs = openPrefs();
        prefs->setString(u"gateway_device_id"_s, c.id);
        prefs->setString(u"gateway_ed25519_public_key"_s, c.publicKey);
        // A null seed stands for no stored entry at all, which differs from storing an empty one.
        if (!c.seed.isNull())
            secrets.put(u"gateway_ed25519_private_key"_s, c.seed.toLatin1());
        GatewayDeviceStore store(prefs.get(), secrets);
        const GatewayDevice device = store.loadOrCreateDevice();
        EXPECT_EQ(device.deviceId == c.id, c.kept);
        EXPECT_EQ(device.keyPair.seed() == rfcSeed, c.kept);
        // Whatever was made is stored as a pair.
        const auto storedSeed =
            QByteArray::fromBase64(*secrets.get(u"gateway_ed25519_private_key"_s), QByteArray::Base64UrlEncoding);
        EXPECT_EQ(storedSeed, device.keyPair.seed());
        EXPECT_EQ(*prefs->getString(u"gateway_device_id"_s), device.deviceId);
    }
}

TEST_F(DeviceStoreTest, MovesAPlainPrivateKeyIntoProtectedStorage)
{
    const QString seedText = QString::fromLatin1(rfcSeed.toBase64(QByteArray::Base64UrlEncoding));
    {
        // The block closes these preferences before the store under test opens its own.
        auto prefs = openPrefs();
        prefs->setString(u"gateway_device_id"_s, u"AAAAAAAAAAAAAAAAAAAAAAAA"_s);
        prefs->setString(u"gateway_ed25519_private_key"_s, seedText);
        prefs->setString(
            u"gateway_ed25519_public_key"_s,
            QString::fromLatin1(Ed25519KeyPair::fromSeed(rfcSeed).publicKey().toBase64(QByteArray::Base64UrlEncoding)));
    }
    auto prefs = openPrefs();
    GatewayDeviceStore store(prefs.get(), secrets);
    EXPECT_EQ(store.loadOrCreateDevice().deviceId, u"AAAAAAAAAAAAAAAAAAAAAAAA"_s);
    // The seed moves over as the same text, not encoded anew.
    EXPECT_EQ(*secrets.get(u"gateway_ed25519_private_key"_s), seedText.toLatin1());
    EXPECT_FALSE(openPrefs()->contains(u"gateway_ed25519_private_key"_s));
}

TEST_F(DeviceStoreTest, KeepsAtMost32RegistrationsNewestFirst)
{
    auto prefs = openPrefs();
    GatewayDeviceStore store(prefs.get(), secrets);
    // Marks h0 to h31, which fills the list exactly; h31 is then first and h0 last.
    for (int i = 0; i < 32; ++i)
        store.markRegistrationCached(u"https://h%1|id|1.0.0"_s.arg(i));
    store.markRegistrationCached(u"https://new|id|1.0.0"_s);
    QStringList stored = *prefs->getStringList(u"gateway_registered_devices_v1"_s);
    ASSERT_EQ(stored.size(), 32);
    EXPECT_EQ(stored.first(), u"https://new|id|1.0.0"_s);
    EXPECT_FALSE(stored.contains(u"https://h0|id|1.0.0"_s)); // the oldest went
    // Marking an entry already in the list moves it to the front: the size stays 32 and no second
    // copy appears.
    store.markRegistrationCached(u"https://h5|id|1.0.0"_s);
    stored = *prefs->getStringList(u"gateway_registered_devices_v1"_s);
    EXPECT_EQ(stored.size(), 32);
    EXPECT_EQ(stored.first(), u"https://h5|id|1.0.0"_s);
    EXPECT_EQ(stored.count(u"https://h5|id|1.0.0"_s), 1);

    // A later run finds the stored ones; a forgotten one is gone from both.
    GatewayDeviceStore later(prefs.get(), secrets);
    EXPECT_TRUE(later.isRegistrationCached(u"https://new|id|1.0.0"_s));
    later.forgetRegistration(u"https://new|id|1.0.0"_s);
    EXPECT_FALSE(later.isRegistrationCached(u"https://new|id|1.0.0"_s));
    EXPECT_FALSE(prefs->getStringList(u"gateway_registered_devices_v1"_s)->contains(u"https://new|id|1.0.0"_s));
    // Slashes at the end of the address are dropped, so both spellings share one key.
    EXPECT_EQ(gatewayRegistrationKey(u"https://a.example//"_s, u"id"_s, u"2.0"_s), u"https://a.example|id|2.0"_s);
}

} // namespace
} // namespace tovra
