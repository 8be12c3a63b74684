/*
 * Writes the WebDAV section of the settings without its password and, on reading, fills an empty
 * password in from protected storage.
 */
#include "models/config.h"

#include "platform/protected_storage/protected_storage.h"

namespace tovra {

namespace detail {
Json writeDavPropsWithoutPassword(const std::optional<DAVProps>& props)
{
    if (!props)
        return nullptr;
    // The password is cleared on a copy, so the settings in memory keep theirs.
    DAVProps stored = *props;
    stored.password.clear();
    return toJson(stored);
}
} // namespace detail

Config Config::realFromJson(const std::optional<Json>& j, const platform::ProtectedStorage& secrets)
{
    if (!j)
        return defaultConfig();
    Config config = fromJson<Config>(*j);
    if (config.davProps && config.davProps->password.isEmpty()) {
        // With no entry in protected storage the password simply stays empty.
        if (auto kept = secrets.get(QString::fromLatin1(webDavPasswordName)))
            config.davProps->password = QString::fromUtf8(*kept);
    }
    return config;
}

Config Config::realFromJson(const std::optional<Json>& j) { return realFromJson(j, platform::protectedStorage()); }

const Config& defaultConfig()
{
    static const Config config;
    return config;
}

} // namespace tovra
