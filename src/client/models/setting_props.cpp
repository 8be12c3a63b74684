/*
 * Supplies default settings and reads stored ones, falling back to those defaults. The theme and
 * widget readers replace a bad value as a whole instead of repairing parts of it.
 * readDashboardWidgets() is stricter about the outer shape: it passes anything but a list to
 * wrongKind(), then leaves the entries to the lenient reader. The default lists are built once and
 * handed out by const reference.
 */
#include "models/setting_props.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovra {

const QList<DashboardWidget>& defaultDashboardWidgets()
{
    static const QList<DashboardWidget> widgets{DashboardWidget::networkSpeed,     DashboardWidget::systemProxyButton,
                                                DashboardWidget::tunButton,        DashboardWidget::outboundMode,
                                                DashboardWidget::networkDetection, DashboardWidget::trafficUsage,
                                                DashboardWidget::intranetIp};
    return widgets;
}

QString defaultTestUrl() { return u"https://www.gstatic.com/generate_204"_s; }

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& j) noexcept
{
    if (!j.is_array())
        return defaultDashboardWidgets();
    QList<DashboardWidget> out;
    for (const auto& e : j) {
        std::optional<DashboardWidget> w;
        if (e.is_string())
            w = enumTryFromText<DashboardWidget>(std::string_view(e.get_ref<const std::string&>()));
        // One unknown or non-text entry discards the whole list, including the widgets already
        // read. An empty list is valid and stays empty.
        if (!w)
            return defaultDashboardWidgets();
        out.append(*w);
    }
    return out;
}

namespace detail {
QList<DashboardWidget> readDashboardWidgets(const Json& j)
{
    if (!j.is_array())
        wrongKind("a list", j);
    return dashboardWidgetsSafeFormJson(j);
}
} // namespace detail

AppSettingProps AppSettingProps::safeFromJson(const Json& j) noexcept
{
    return tovra::safeFromJson<AppSettingProps>(j);
}

const QList<qint64>& defaultPrimaryColors()
{
    static const QList<qint64> colors{0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC,
                                      0xFFABD397, 0xFF52648A, 0xFF665390};
    return colors;
}

ThemeProps defaultThemeProps()
{
    ThemeProps out;
    out.primaryColor = defaultPrimaryColor;
    return out;
}

ThemeProps ThemeProps::safeFromJson(const Json& j) noexcept
{
    if (!j.is_object())
        return defaultThemeProps();
    // An exception leaving a noexcept function would end the program, so a failed read has to be
    // caught here.
    try {
        return fromJson<ThemeProps>(j);
    } catch (const std::exception&) {
        return defaultThemeProps();
    }
}

QSizeF windowSize(const WindowProps& props)
{
    double width = props.width;
    double height = props.height;
    // One unusable side resets both: 0 x 900 becomes 840 x 680, not 840 x 900. The minimum is
    // applied afterwards and to each side alone, so 500 x 700 becomes 760 x 700.
    if (width <= 0 || height <= 0) {
        width = 840;
        height = 680;
    }
    return QSizeF(std::max(width, 760.0), std::max(height, 620.0));
}

const QList<QString>& defaultBypassDomain()
{
    // The single pattern "172.2*" takes in 172.20 to 172.29; with its neighbours it completes the
    // private range 172.16 to 172.31.
    static const QList<QString> domains{
        u"*baidu.com"_s,  u"*bdstatic.com"_s, u"*taobao.com"_s, u"www.msftconnecttest.com"_s,
        u"*alicdn.com"_s, u"localhost"_s,     u"*.local"_s,     u"127.*"_s,
        u"10.*"_s,        u"172.16.*"_s,      u"172.17.*"_s,    u"172.18.*"_s,
        u"172.19.*"_s,    u"172.2*"_s,        u"172.30.*"_s,    u"172.31.*"_s,
        u"192.168.*"_s};
    return domains;
}

} // namespace tovra
