/*
 * Checks the stored settings sections: window, application, theme, network, VPN and proxy list
 * style. Plain fromJson throws JsonReadError on a fault, while the safeFromJson readers return a
 * complete default section instead. Two cases stand apart: an unknown dashboard widget resets only
 * the widget list, and a fault in access control is passed on to the caller. At the end, a shared
 * helper writes records to JSON, reads them back and compares.
 */
#include "models/setting_props.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(WindowProps, OpeningSizeKeepsSensibleStoredSizesAndTheMinimum)
{
    struct Case {
        double width, height, openWidth, openHeight;
    };
    // A size with a side of zero or less is ignored as a whole, so 900 × -1 opens at the default
    // 840 × 680 and the sound width is lost. Otherwise each side is raised on its own to at least
    // 760 × 620: 500 × 900 becomes 760 × 900.
    const Case cases[] = {
        {0, 0, 840, 680}, {500, 900, 760, 900}, {1200, 300, 1200, 620}, {900, -1, 840, 680}, {1000, 700, 1000, 700}};
    for (const auto& c : cases) {
        WindowProps props;
        props.width = c.width;
        props.height = c.height;
        EXPECT_EQ(windowSize(props), QSizeF(c.openWidth, c.openHeight)) << c.width << "x" << c.height;
    }
}

TEST(WindowProps, IntegersReadAsDoublesAndAbsentPositionsStayNull)
{
    auto w = fromJson<WindowProps>(Json::parse(R"({"width":1000,"height":700})"));
    EXPECT_EQ(w.width, 1000.0);
    EXPECT_EQ(w.height, 700.0);
    EXPECT_EQ(w.top, std::nullopt);
    // The sides were given as integers but are written as 1000.0 and 700.0, which shows they are
    // held as doubles.
    EXPECT_EQ(toJson(w).dump(), R"({"width":1000.0,"height":700.0,"top":null,"left":null})");
}

TEST(AppSettingProps, DashboardWidgetsAreAllOrTheDefault)
{
    auto widgets = [](const char* text) { return fromJson<AppSettingProps>(Json::parse(text)).dashboardWidgets; };
    // One unknown or null entry discards the whole list, including the sound tunButton; it is not
    // merely skipped.
    EXPECT_EQ(widgets(R"({"dashboardWidgets":["tunButton","clock","networkSpeed"]})"), defaultDashboardWidgets());
    EXPECT_EQ(widgets(R"({"dashboardWidgets":["tunButton",null]})"), defaultDashboardWidgets());
    // An empty list is a valid choice and must not be mistaken for an absent one, which gives the
    // default. Repeated widgets are kept as well.
    EXPECT_EQ(widgets(R"({"dashboardWidgets":[]})"), QList<DashboardWidget>{});
    EXPECT_EQ(widgets(R"({"dashboardWidgets":["memoryInfo","memoryInfo"]})"),
              (QList<DashboardWidget>{DashboardWidget::memoryInfo, DashboardWidget::memoryInfo}));
    EXPECT_EQ(widgets(R"({})"), defaultDashboardWidgets());
    EXPECT_THROW(widgets(R"({"dashboardWidgets":"tunButton"})"), JsonReadError);
    EXPECT_EQ(defaultDashboardWidgets().size(), 7);
    // A list that is no list resets the whole section in the lenient reader.
    auto app = AppSettingProps::safeFromJson(Json::parse(R"({"autoRun":true,"dashboardWidgets":{}})"));
    // The sound autoRun beside the bad list is not kept either.
    EXPECT_EQ(app, AppSettingProps{});
}

TEST(ThemeProps, LenientReaderFallsBackToTheDefaultTheme)
{
    EXPECT_EQ(ThemeProps::safeFromJson(Json()), defaultThemeProps());
    EXPECT_EQ(ThemeProps::safeFromJson(Json::parse(R"({"textScale":"big"})")), defaultThemeProps());
    EXPECT_EQ(ThemeProps::safeFromJson(Json::parse(R"({"textScale":{"scale":"2"}})")), defaultThemeProps());
    // A sound object without a colour must stay without one. The default colour checked below
    // comes in only when the whole section falls back.
    auto noColour = ThemeProps::safeFromJson(Json::parse(R"({"themeMode":"dark","schemeVariant":"fruitSalad"})"));
    EXPECT_EQ(noColour.primaryColor, std::nullopt);
    EXPECT_EQ(noColour.themeMode, ThemeMode::dark);
    EXPECT_EQ(noColour.schemeVariant, DynamicSchemeVariant::fruitSalad);
    EXPECT_EQ(defaultThemeProps().primaryColor, 0xFF52648A);
    EXPECT_EQ(defaultPrimaryColors().size(), 7);
    // The fraction is cut: 4283589770 is 0xFF52648A. The value exceeds a signed 32-bit integer,
    // hence the qint64 list.
    EXPECT_EQ(fromJson<ThemeProps>(Json::parse(R"({"primaryColors":[4283589770.9]})")).primaryColors,
              QList<qint64>{0xFF52648A});
}

TEST(VpnProps, AFaultInAccessControlReachesTheCaller)
{
    try {
        // The nested record is not replaced by a default, so the error from the mode field arrives
        // here with its message intact. FAIL() is reached only if nothing was thrown.
        fromJson<VpnProps>(Json::parse(R"({"accessControlProps":{"mode":"all"}})"));
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "`all` is not one of the supported values: acceptSelected, rejectSelected");
    }
}

// Needs ==, toJson, fromJson and toString for T. The value is printed on failure, because the
// reported line is the same for every caller.
template <class T>
void expectRoundTrip(const T& value)
{
    EXPECT_EQ(fromJson<T>(toJson(value)), value) << toString(value).toStdString();
}

TEST(SettingSections, EveryRecordReadsBackWhatItWrote)
{
    // Fields are set by hand before the round trip, because a field lost in writing could go
    // unnoticed if it already held its default.
    AppSettingProps app;
    app.locale = QStringLiteral("zh_Hans_CN");
    app.dashboardWidgets = {DashboardWidget::vpnButton};
    app.restoreStrategy = RestoreStrategy::override;
    app.minimizeOnExit = false;
    expectRoundTrip(app);

    ThemeProps theme = defaultThemeProps();
    theme.textScale = TextScale{true, 1.25};
    theme.themeMode = ThemeMode::system;
    expectRoundTrip(theme);
    expectRoundTrip(ThemeProps{});

    NetworkProps net;
    net.bypassDomain = {QStringLiteral("*.corp")};
    net.routeMode = RouteMode::bypassPrivate;
    expectRoundTrip(net);
    EXPECT_EQ(defaultBypassDomain().size(), 17);
    EXPECT_EQ(defaultBypassDomain().last(), QStringLiteral("192.168.*"));

    VpnProps vpn;
    vpn.accessControlProps.mode = AccessControlMode::acceptSelected;
    vpn.accessControlProps.acceptList = {QStringLiteral("a")};
    vpn.accessControlProps.sort = AccessSortType::time;
    expectRoundTrip(vpn);

    // The values are given by position, so this depends on the order in which the fields are
    // declared; the dump below ties each one to its key.
    ProxiesStyleProps style{ProxiesType::list, ProxiesSortType::delay, ProxiesLayout::tight, ProxiesIconStyle::icon,
                            ProxyCardType::min};
    expectRoundTrip(style);
    EXPECT_EQ(toJson(style).dump(),
              R"({"type":"list","sortType":"delay","layout":"tight","iconStyle":"icon","cardType":"min"})");
    // Positions may be negative or fractional and must come back unchanged, unlike a negative
    // size, which windowSize() rejects.
    expectRoundTrip(WindowProps{800, 600, -20, 35.5});
}

} // namespace
} // namespace tovra
