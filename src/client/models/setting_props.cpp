#include "models/setting_props.h"

#include <algorithm>

namespace tovra {

const QList<DashboardWidget>& defaultDashboardWidgets()
{
    static const QList<DashboardWidget> widgets{
        DashboardWidget::networkSpeed,     DashboardWidget::systemProxyButton, DashboardWidget::tunButton,
        DashboardWidget::outboundMode,     DashboardWidget::networkDetection,  DashboardWidget::trafficUsage,
        DashboardWidget::intranetIp};
    return widgets;
}

QString defaultTestUrl()
{
    return QStringLiteral("https://www.gstatic.com/generate_204");
}

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& j) noexcept
{
    if (!j.is_array())
        return defaultDashboardWidgets();
    QList<DashboardWidget> out;
    for (const auto& e : j) {
        std::optional<DashboardWidget> w;
        if (e.is_string())
            w = enumTryFromText<DashboardWidget>(std::string_view(e.get_ref<const std::string&>()));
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
    if (width <= 0 || height <= 0) {
        width = 840;
        height = 680;
    }
    return QSizeF(std::max(width, 760.0), std::max(height, 620.0));
}

const QList<QString>& defaultBypassDomain()
{
    static const QList<QString> domains{
        QStringLiteral("*baidu.com"),  QStringLiteral("*bdstatic.com"), QStringLiteral("*taobao.com"),
        QStringLiteral("www.msftconnecttest.com"), QStringLiteral("*alicdn.com"), QStringLiteral("localhost"),
        QStringLiteral("*.local"),     QStringLiteral("127.*"),         QStringLiteral("10.*"),
        QStringLiteral("172.16.*"),    QStringLiteral("172.17.*"),      QStringLiteral("172.18.*"),
        QStringLiteral("172.19.*"),    QStringLiteral("172.2*"),        QStringLiteral("172.30.*"),
        QStringLiteral("172.31.*"),    QStringLiteral("192.168.*")};
    return domains;
}

} // namespace tovra
