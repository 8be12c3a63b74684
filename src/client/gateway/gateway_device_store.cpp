/*
 * Keeps the device's identity, an id with an Ed25519 key pair, and remembers which registrations
 * are done. The private key goes to protected storage, while the id, the public key and the
 * registration list go to the preferences. The device is loaded or made on first use and then held
 * in memory. Registrations are looked up in a set in memory first and in the stored list after
 * that.
 */
#include "gateway/gateway_device_store.h"

#include "common/preferences_store.h"
#include "common/print.h"
#include "platform/protected_storage/protected_storage.h"
#include "gateway/gateway_settings.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Stored names: changing one of the first three makes the saved identity unreadable, and a new
// device is made. privateKeyKey names the entry in protected storage as well as the older one in
// the preferences.
const QString deviceIdKey = u"gateway_device_id"_s;
const QString privateKeyKey = u"gateway_ed25519_private_key"_s;
const QString publicKeyKey = u"gateway_ed25519_public_key"_s;
const QString registrationsKey = u"gateway_registered_devices_v1"_s;

QString keyText(const QByteArray& key) { return QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding)); }

// Accepts only text that decodes without errors to exactly 32 bytes, so Ed25519KeyPair::fromSeed
// does not throw over the size of a seed read here.
std::optional<QByteArray> decodeKey(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519KeyPair::keySize)
        return std::nullopt;
    return decoded.decoded;
}

// The form randomBase64Url gives: 18 bytes are 144 bits, at 6 bits a character 24 characters. The
// test against 128 is needed because isLetterOrNumber also accepts letters outside ASCII.
bool isDeviceId(const QString& id)
{
    if (id.size() != 24)
        return false;
    for (QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

} // namespace

// A change of server, device id or app version gives another key, so an earlier registration no
// longer counts. The trailing slash is stripped so that both spellings of a base URL share one
// key.
QString gatewayRegistrationKey(const QString& baseUrl, const QString& deviceId, const QString& appVersion)
{
    return stripTrailingSlash(baseUrl) + u'|' + deviceId + u'|' + appVersion;
}

GatewayDeviceStore::GatewayDeviceStore(PreferencesStore* preferences, platform::ProtectedStorage& secrets)
    : preferences_(preferences), secrets_(secrets)
{}

std::optional<QString> GatewayDeviceStore::preference(const QString& key) const
{
    if (!preferences_)
        return std::nullopt;
    try {
        return preferences_->getString(key);
    } catch (const PreferencesError&) {
        return std::nullopt; // a value of another kind is no value
    }
}

// Later calls return the same device, also when it could not be stored.
const GatewayDevice& GatewayDeviceStore::loadOrCreateDevice()
{
    if (!device_) {
        device_ = loadDevice();
        if (!device_)
            device_ = createDevice();
    }
    return *device_;
}

std::optional<GatewayDevice> GatewayDeviceStore::loadDevice()
{
    std::optional<QString> privateText;
    // A sealed key wins over a plain one.
    if (auto sealed = secrets_.get(privateKeyKey))
        privateText = QString::fromLatin1(*sealed);
    if (auto plain = preference(privateKeyKey)) {
        // Kept in the plain file by older versions: move it out. When it
        // cannot be sealed it serves this run and stays where it is.
        if (!privateText) {
            privateText = plain;
            secrets_.put(privateKeyKey, plain->toLatin1());
        }
        // The plain copy is removed only once protected storage really returns the key; otherwise
        // a failed put would lose it.
        if (secrets_.get(privateKeyKey))
            preferences_->remove(privateKeyKey);
    }
    const auto id = preference(deviceIdKey);
    const auto publicText = preference(publicKeyKey);
    if (!id || !privateText || !publicText || !isDeviceId(*id))
        return std::nullopt;
    const auto seed = decodeKey(*privateText);
    const auto publicKey = decodeKey(*publicText);
    if (!seed || !publicKey)
        return std::nullopt;
    auto pair = Ed25519KeyPair::fromSeed(*seed);
    // The public key is derived anew from the seed and compared, so halves from two different
    // pairs are not used together.
    if (pair.publicKey() != *publicKey) {
        commonPrint().log(u"gateway device keys do not pair; making a new device"_s, LogLevel::warning);
        return std::nullopt;
    }
    return GatewayDevice{*id, std::move(pair)};
}

// If sealing fails, nothing is written to the preferences either.
GatewayDevice GatewayDeviceStore::createDevice()
{
    GatewayDevice device{randomBase64Url(), Ed25519KeyPair::generate()};
    // The private key first: an id and public key never stand without it.
    if (!secrets_.put(privateKeyKey, keyText(device.keyPair.seed()).toLatin1())) {
        commonPrint().log(u"gateway device key could not be kept; the device lasts for this run"_s, LogLevel::warning);
        return device;
    }
    if (preferences_) {
        preferences_->setString(deviceIdKey, device.deviceId);
        preferences_->setString(publicKeyKey, keyText(device.keyPair.publicKey()));
    }
    return device;
}

QStringList GatewayDeviceStore::storedRegistrations() const
{
    if (!preferences_)
        return {};
    try {
        return preferences_->getStringList(registrationsKey).value_or(QStringList{});
    } catch (const PreferencesError&) {
        return {};
    }
}

// A hit in the stored list is copied into the set, so the next call for that key needs no read.
bool GatewayDeviceStore::isRegistrationCached(const QString& key)
{
    if (registered_.contains(key))
        return true;
    if (!storedRegistrations().contains(key))
        return false;
    registered_.insert(key);
    return true;
}

void GatewayDeviceStore::markRegistrationCached(const QString& key)
{
    registered_.insert(key);
    if (!preferences_)
        return;
    QStringList next;
    // The new key goes first and repeats are skipped: marking A with B, A, C stored gives A, B, C.
    // When the list is full, the entries at the end fall out, though the set still knows them for
    // this run.
    for (const QString& entry : QStringList{key} + storedRegistrations()) {
        if (next.size() >= maxStoredRegistrations)
            break;
        if (!next.contains(entry))
            next.append(entry);
    }
    preferences_->setStringList(registrationsKey, next);
}

// Both places must be cleared, or isRegistrationCached would bring the key back from the stored
// list. The list is written only if it held the key.
void GatewayDeviceStore::forgetRegistration(const QString& key)
{
    registered_.remove(key);
    if (!preferences_)
        return;
    QStringList stored = storedRegistrations();
    if (stored.removeAll(key) > 0)
        preferences_->setStringList(registrationsKey, stored);
}

} // namespace tovra
