#pragma once
// Keeps the device identity of this installation and the registrations known
// to have succeeded.
//
//   preferences "gateway_device_id"              24 characters of base64url
//   protected   "gateway_ed25519_private_key"    the 32-byte seed, base64url with "="
//   preferences "gateway_ed25519_public_key"     base64url with "="
//   preferences "gateway_registered_devices_v1"  registration keys, newest first, at most 32
//
// The three device values live in two stores and cannot be written as one
// unit: the private key is written first, then the id and public key, and
// loading accepts them only when the public key is the private key's. Values
// that are missing, do not decode or do not pair count as no device, and a new
// one is made. A private key found in the preferences file (where older
// versions kept it) moves into protected storage.
#include "gateway/gateway_signing.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tovra {

class PreferencesStore;
namespace platform {
class ProtectedStorage;
}

// "base URL without trailing '/'|device id|app version".
QString gatewayRegistrationKey(const QString& baseUrl, const QString& deviceId, const QString& appVersion);

class GatewayDeviceStore {
public:
    static constexpr qsizetype maxStoredRegistrations = 32;

    // `preferences` may be null (the store did not open): then the device and
    // its registrations live for this run only.
    GatewayDeviceStore(PreferencesStore* preferences, platform::ProtectedStorage& secrets);

    // The device of this installation, read (or made) once per run.
    const GatewayDevice& loadOrCreateDevice();

    bool isRegistrationCached(const QString& key);
    // Puts the key first in the stored list, once, keeping at most 32.
    void markRegistrationCached(const QString& key);
    void forgetRegistration(const QString& key);

    // The store the gateway keeps its other keys in (the client settings'
    // cache); null when it did not open.
    PreferencesStore* preferences() const { return preferences_; }

private:
    std::optional<GatewayDevice> loadDevice();
    GatewayDevice createDevice();
    QStringList storedRegistrations() const;
    std::optional<QString> preference(const QString& key) const;

    PreferencesStore* preferences_;
    platform::ProtectedStorage& secrets_;
    std::optional<GatewayDevice> device_;
    QSet<QString> registered_;
};

} // namespace tovra
