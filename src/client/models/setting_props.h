/*
 * Declares the settings sections as plain value types that hold data and defaults, with hardly any
 * logic of their own. Each record pairs member initialisers with a fields() tuple that describes
 * the members to the code in common/record.h, and compares member by member. Records nest by
 * value: ThemeProps carries a TextScale and VpnProps an AccessControlProps, so that comparing the
 * outer record compares the inner one too. AppSettingProps and ThemeProps also offer a noexcept
 * safeFromJson() that falls back to defaults, while the free functions supply the defaults that
 * are lists or text.
 */
#pragma once
// The sections of the settings record: application behaviour, appearance,
// window geometry, system proxy and routing, VPN mode and the proxy list's
// presentation. Every field's JSON key is its name; enumerations are written as
// their value names.
#include "common/record.h"
#include "enum/enum.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovra {

// The two appearance enumerations of the theme section.
TOVRA_ENUM(ThemeMode, system, light, dark)
TOVRA_ENUM(DynamicSchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow,
           fruitSalad)

const QList<DashboardWidget>& defaultDashboardWidgets();
QString defaultTestUrl();

// Any element that is not a known widget name gives the whole default list.
QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& j) noexcept;

namespace detail {
// Serves as the field reader for dashboardWidgets in AppSettingProps::fields(), so it has to be
// declared ahead of that struct. Unlike dashboardWidgetsSafeFormJson() it is not noexcept, so a
// caller has to allow for an exception.
QList<DashboardWidget> readDashboardWidgets(const Json& j);
}

// A new member joins the comparison by itself, but fields() is a hand-kept list and has to be
// extended as well.
struct AppSettingProps {
    using Self = AppSettingProps;
    // TypeName in models/type_name.h returns this text as the readable name of a record type.
    static constexpr std::string_view recordName = "AppSettingProps";

    // No value differs from an empty string, and the comparison tells the two apart.
    std::optional<QString> locale;
    // Copies the list behind the returned reference. QList shares its data until one side changes,
    // so each new record gets its own default cheaply.
    QList<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = defaultTestUrl();
    bool isAnimateToPage = true;
    bool autoCheckUpdate = true;
    bool showLabel = false;
    bool disclaimerAccepted = false;
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;

    // List order counts: the same dashboard widgets in another order make two unequal records.
    bool operator==(const AppSettingProps&) const = default;
    // The JSON key comes from the member's name, so renaming a member also changes the key under
    // which its value is stored.
    static constexpr auto fields()
    {
        // dashboardWidgets is the one entry here with a reader of its own; the others leave
        // reading to the record code.
        return std::tuple{TOVRA_FIELD(locale),
                          TOVRA_FIELD(dashboardWidgets).reader(&detail::readDashboardWidgets),
                          TOVRA_FIELD(onlyStatisticsProxy),
                          TOVRA_FIELD(autoLaunch),
                          TOVRA_FIELD(silentLaunch),
                          TOVRA_FIELD(autoRun),
                          TOVRA_FIELD(openLogs),
                          TOVRA_FIELD(closeConnections),
                          TOVRA_FIELD(testUrl),
                          TOVRA_FIELD(isAnimateToPage),
                          TOVRA_FIELD(autoCheckUpdate),
                          TOVRA_FIELD(showLabel),
                          TOVRA_FIELD(disclaimerAccepted),
                          TOVRA_FIELD(crashlyticsTip),
                          TOVRA_FIELD(crashlytics),
                          TOVRA_FIELD(minimizeOnExit),
                          TOVRA_FIELD(hidden),
                          TOVRA_FIELD(developerMode),
                          TOVRA_FIELD(restoreStrategy),
                          TOVRA_FIELD(showTrayTitle)};
    }

    // Nothing, or any fault inside the object, gives the whole default.
    static AppSettingProps safeFromJson(const Json& j) noexcept;
};

// Switch and factor are separate members, so a chosen factor outlives switching off: {false, 1.2}
// and {false, 1.0} are different records.
struct TextScale {
    using Self = TextScale;
    static constexpr std::string_view recordName = "TextScale";

    bool enable = false;
    double scale = 1.0;

    bool operator==(const TextScale&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(enable), TOVRA_FIELD(scale)}; }
};

// Colours are 32-bit ARGB values.
const QList<qint64>& defaultPrimaryColors();
// Alpha FF, red 52, green 64, blue 8A. The value is 4283589770, above the 32-bit signed maximum of
// 2147483647, so qint64 keeps it positive where a 32-bit int could not.
constexpr qint64 defaultPrimaryColor = 0xFF52648A;

struct ThemeProps {
    using Self = ThemeProps;
    static constexpr std::string_view recordName = "ThemeProps";

    // Empty in a plain ThemeProps{}, whereas defaultThemeProps() sets it, so the two are not equal
    // and cannot stand in for each other.
    std::optional<qint64> primaryColor;
    QList<qint64> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::light;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    bool pureBlack = false;
    TextScale textScale;

    bool operator==(const ThemeProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(primaryColor),  TOVRA_FIELD(primaryColors), TOVRA_FIELD(themeMode),
                          TOVRA_FIELD(schemeVariant), TOVRA_FIELD(pureBlack),     TOVRA_FIELD(textScale)};
    }

    // Nothing, or any fault inside the object, gives defaultThemeProps().
    static ThemeProps safeFromJson(const Json& j) noexcept;
};

// The record's defaults with the default primary colour set.
ThemeProps defaultThemeProps();

struct WindowProps {
    using Self = WindowProps;
    static constexpr std::string_view recordName = "WindowProps";

    double width = 0;
    double height = 0;
    // Position uses an empty optional for "not stored" because 0 is a valid screen coordinate;
    // width and height can use 0 for that, as no usable window has such a size.
    std::optional<double> top;
    std::optional<double> left;

    // The doubles are compared exactly, without a tolerance, and a record holding NaN is unequal
    // even to itself.
    bool operator==(const WindowProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(width), TOVRA_FIELD(height), TOVRA_FIELD(top), TOVRA_FIELD(left)};
    }
};

// The size the window opens with: the stored size, or 840 x 680 when nothing
// sensible is stored, never below 760 x 620.
QSizeF windowSize(const WindowProps& props);

const QList<QString>& defaultBypassDomain();

struct NetworkProps {
    using Self = NetworkProps;
    static constexpr std::string_view recordName = "NetworkProps";

    bool systemProxy = true;
    QList<QString> bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;

    bool operator==(const NetworkProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(systemProxy), TOVRA_FIELD(bypassDomain), TOVRA_FIELD(routeMode),
                          TOVRA_FIELD(autoSetSystemDns), TOVRA_FIELD(appendSystemDns)};
    }
};

// The mode is kept apart from the two lists, so changing it discards neither: the entries of the
// other mode are still there on switching back.
struct AccessControlProps {
    using Self = AccessControlProps;
    static constexpr std::string_view recordName = "AccessControlProps";

    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QList<QString> acceptList;
    QList<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    bool operator==(const AccessControlProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(enable),
                          TOVRA_FIELD(mode),
                          TOVRA_FIELD(acceptList),
                          TOVRA_FIELD(rejectList),
                          TOVRA_FIELD(sort),
                          TOVRA_FIELD(isFilterSystemApp),
                          TOVRA_FIELD(isFilterNonInternetApp)};
    }
};

struct VpnProps {
    using Self = VpnProps;
    static constexpr std::string_view recordName = "VpnProps";

    bool enable = true;
    // Independent of NetworkProps::systemProxy despite the shared name; setting one leaves the
    // other as it was.
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    // Has an enable flag of its own, which neither follows nor changes the one above.
    AccessControlProps accessControlProps;

    bool operator==(const VpnProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(enable),      TOVRA_FIELD(systemProxy),  TOVRA_FIELD(ipv6),
                          TOVRA_FIELD(allowBypass), TOVRA_FIELD(dnsHijacking), TOVRA_FIELD(accessControlProps)};
    }
};

struct ProxiesStyleProps {
    using Self = ProxiesStyleProps;
    static constexpr std::string_view recordName = "ProxiesStyleProps";

    // As enumerations are stored by value name, reordering the values of these types keeps stored
    // settings readable, while renaming one changes what is written.
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

    bool operator==(const ProxiesStyleProps&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(type), TOVRA_FIELD(sortType), TOVRA_FIELD(layout), TOVRA_FIELD(iconStyle),
                          TOVRA_FIELD(cardType)};
    }
};

} // namespace tovra
