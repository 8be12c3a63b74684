#pragma once
// Snapshots that state cells compute from several settings, so that their
// watchers wake only when one of the carried values changes.
#include "common/record.h"
#include "enum/enum.h"
#include "models/brightness.h"
#include "models/group.h"
#include "models/ip_info.h"
#include "models/type_name.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

template <>
struct JsonCodec<IpInfo> {
    static QString show(const IpInfo& v) { return toString(v); }
};

template <>
struct detail::TypeName<IpInfo> {
    static QString get() { return u"IpInfo"_s; }
};

// The proxy groups shown for the current outbound mode.
struct GroupsState {
    using Self = GroupsState;
    static constexpr std::string_view recordName = "GroupsState";

    QList<Group> value;

    bool operator==(const GroupsState&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(value)}; }
};

// What the system-proxy switch needs.
struct ProxyState {
    using Self = ProxyState;
    static constexpr std::string_view recordName = "ProxyState";

    bool isStart = false;
    bool systemProxy = false;
    QList<QString> bassDomain;
    qint64 port = 0;

    bool operator==(const ProxyState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(isStart), TOVRA_FIELD(systemProxy), TOVRA_FIELD(bassDomain), TOVRA_FIELD(port)};
    }
};

// What the tray icon and its menu show.
struct TrayState {
    using Self = TrayState;
    static constexpr std::string_view recordName = "TrayState";

    Mode mode = Mode::rule;
    qint64 port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    std::optional<QString> locale;
    Brightness brightness = Brightness::light;
    QList<Group> groups;
    OrderedMap<QString, QString> selectedMap;
    bool showTrayTitle = false;

    bool operator==(const TrayState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(mode),        TOVRA_FIELD(port),         TOVRA_FIELD(autoLaunch),
                          TOVRA_FIELD(systemProxy), TOVRA_FIELD(tunEnable),    TOVRA_FIELD(isStart),
                          TOVRA_FIELD(locale),      TOVRA_FIELD(brightness),   TOVRA_FIELD(groups),
                          TOVRA_FIELD(selectedMap), TOVRA_FIELD(showTrayTitle)};
    }
};

// The dashboard cards chosen and the content width in logical pixels.
struct DashboardState {
    using Self = DashboardState;
    static constexpr std::string_view recordName = "DashboardState";

    QList<DashboardWidget> dashboardWidgets;
    double contentWidth = 0;

    bool operator==(const DashboardState&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(dashboardWidgets), TOVRA_FIELD(contentWidth)}; }
};

// The check of the current exit's public IP: running, and the last result.
struct NetworkDetectionState {
    using Self = NetworkDetectionState;
    static constexpr std::string_view recordName = "NetworkDetectionState";

    bool isLoading = false;
    std::optional<IpInfo> ipInfo;

    bool operator==(const NetworkDetectionState&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(isLoading), TOVRA_FIELD(ipInfo)}; }
};

} // namespace tovra
