#pragma once
// The client's persisted settings in one record, stored as one JSON text under
// the preference "config".
//
// The WebDAV password never stands in the stored text: the writer leaves an
// empty "password" in "davProps" and the password lives in protected storage
// (Preferences::saveConfig puts it there). Reading takes a non-empty password
// found in the text (stored so by older versions; the next save moves it), and
// otherwise the one in protected storage.
#include "common/record.h"
#include "models/dav_props.h"
#include "models/hot_key_action.h"
#include "models/patch_clash_config.h"
#include "models/setting_props.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

namespace platform {
class ProtectedStorage;
}

// The entry of protected storage that holds the WebDAV password.
inline constexpr auto webDavPasswordName = "tovra_webdav_password";

namespace detail {
Json writeDavPropsWithoutPassword(const std::optional<DAVProps>& props);
}

struct Config {
    using Self = Config;
    static constexpr std::string_view recordName = "Config";

    std::optional<qint64> currentProfileId;
    bool overrideDns = false;
    QList<HotKeyAction> hotKeyActions;
    AppSettingProps appSettingProps;
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = defaultThemeProps();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    PatchClashConfig patchClashConfig;
    QList<QString> excludeSSIDs;

    bool operator==(const Config&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{
            TOVRA_FIELD(currentProfileId),
            TOVRA_FIELD(overrideDns),
            TOVRA_FIELD(hotKeyActions),
            TOVRA_FIELD(appSettingProps).reader(&readObjectWith<AppSettingProps, &AppSettingProps::safeFromJson>),
            TOVRA_FIELD(davProps).writer(&detail::writeDavPropsWithoutPassword),
            TOVRA_FIELD(networkProps),
            TOVRA_FIELD(vpnProps),
            TOVRA_FIELD(themeProps).reader(&readObjectWith<ThemeProps, &ThemeProps::safeFromJson>),
            TOVRA_FIELD(proxiesStyleProps),
            TOVRA_FIELD(windowProps),
            TOVRA_FIELD(patchClashConfig),
            TOVRA_FIELD(excludeSSIDs)};
    }

    // Nothing gives defaultConfig(); an object is read strictly (failures
    // raise a JsonReadError), and an empty WebDAV password is taken from
    // `secrets`. Reading changes nothing anywhere.
    static Config realFromJson(const std::optional<Json>& j, const platform::ProtectedStorage& secrets);
    static Config realFromJson(const std::optional<Json>& j);
};

const Config& defaultConfig();

} // namespace tovra
