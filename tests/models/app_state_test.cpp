/*
 * Pins what a new state record holds, how it prints and when two of them are equal. The printed
 * form is compared as one whole string, so adding, renaming or moving a field there means editing
 * the expectation too. Equality hinges on the bounded lists, which compare by identity and not by
 * contents; the other two tests show this with separate records and with a copy.
 */
#include "models/app_state.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(AppState, ANewRun)
{
    AppState s;
    // Both values are set by the test, so dark and 10 in the text below are not defaults.
    s.brightness = Brightness::dark;
    s.version = 10;
    EXPECT_TRUE(s.packages.isEmpty() && s.delayMap.isEmpty() && s.groups.isEmpty() && s.providers.isEmpty());
    EXPECT_FALSE(s.runTime || s.localIp);
    EXPECT_EQ(s.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(s.pageLabel, PageLabel::dashboard);
    EXPECT_EQ(s.requests.maxLength(), 1000);
    EXPECT_EQ(s.logs.maxLength(), 1000);
    EXPECT_EQ(s.traffics.maxLength(), 30);
    EXPECT_EQ(s.totalTraffic, (Traffic{0, 0}));

    s.delayMap.insert(QStringLiteral("u"), {{QStringLiteral("p"), 12}});
    s.logs.add(Log{LogLevel::info, QStringLiteral("up"), QStringLiteral("2024-05-06 07:08:09")});
    EXPECT_EQ(
        toString(s),
        QStringLiteral("AppState(isInit: false, backBlock: false, pageLabel: PageLabel.dashboard, packages: [], "
                       "sortNum: 0, viewSize: Size(0.0, 0.0), sideWidth: 0.0, delayMap: {u: {p: 12}}, groups: [], "
                       "checkIpNum: 0, brightness: Brightness.dark, runTime: null, providers: [], localIp: null, "
                       "requests: [], version: 10, logs: [Log(logLevel: LogLevel.info, payload: up, dateTime: "
                       "2024-05-06 07:08:09)], traffics: [], totalTraffic: Traffic(up: 0.0, down: 0.0), "
                       "realTunEnable: false, loading: false, systemUiOverlayStyle: SystemUiOverlayStyle(), "
                       "coreStatus: CoreStatus.connecting)"));
}

TEST(AppState, BoundedListsCompareByIdentity)
{
    const AppState a;
    const AppState b;
    EXPECT_EQ(a, a);
    EXPECT_NE(a, b); // same values, different list objects
}

// A copy of the record shares its bounded lists, so an unchanged copy equals
// its source; a list that was appended to is a new list.
TEST(AppState, ACopySharesItsBoundedLists)
{
    AppState s;
    s.logs.add(Log::app(QStringLiteral("one")));
    AppState copy = s;
    EXPECT_TRUE(copy == s);
    // Adding through the copy gives it a list of its own with both entries, while s keeps its list
    // with one.
    copy.logs.add(Log::app(QStringLiteral("two")));
    EXPECT_FALSE(copy == s);
    EXPECT_EQ(s.logs.size(), 1);
    EXPECT_EQ(copy.logs.size(), 2);
}

} // namespace
} // namespace tovra
