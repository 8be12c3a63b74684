/*
 * Checks small records put together from other state, chiefly how they compare and how they print.
 * Lists and maps in them compare by content, so a record built again from equal values is equal.
 * The callback of a message action is the exception and compares by pointer. UpdateParams is sent
 * to the core, so its key names, their order and its data text are pinned as well.
 */
#include "models/common_message.h"
#include "models/compute_groups_state.h"
#include "models/make_real_profile_state.h"
#include "models/migration_data.h"
#include "models/setup_state.h"
#include "models/state_snapshots.h"
#include "models/update_params.h"
#include "models/vm.h"
#include "models/action.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(DerivedState, SetupStatesCompareByContent)
{
    SetupState a;
    a.profileId = 1;
    a.profileLastUpdateDate = 1000;
    a.addedRules = {Rule::parse(QStringLiteral("MATCH,DIRECT"), 3)};
    SetupState b = a;
    // As a copy, b could share its list with a; a newly built one makes the comparison depend on
    // the elements.
    b.addedRules = QList<Rule>{Rule::parse(QStringLiteral("MATCH,DIRECT"), 3)}; // a distinct list, equal content
    EXPECT_EQ(a, b);
    // A date later by one is enough to make the states differ, although the rules are still equal.
    b.profileLastUpdateDate = 1001;
    EXPECT_NE(a, b);
    EXPECT_TRUE(toString(a).startsWith(QStringLiteral(
        "SetupState(profileId: 1, profileLastUpdateDate: 1000, overwriteType: OverwriteType.standard, rules: [], ")));
}

TEST(DerivedState, DefaultsOfMessagesAndMigration)
{
    CommonMessage m;
    m.id = QStringLiteral("id");
    m.text = QStringLiteral("hi");
    EXPECT_EQ(m.duration, std::chrono::seconds(3));
    // The duration prints as hours, minutes and seconds with six fraction digits, so three seconds
    // give 0:00:03.000000.
    EXPECT_EQ(toString(m),
              QStringLiteral("CommonMessage(id: id, text: hi, duration: 0:00:03.000000, actionState: null)"));

    // Two std::function objects can't be compared with each other, so the callback sits behind a
    // shared_ptr and equality asks for the same pointer. The copy shares `run` and is equal; a
    // second lambda that also does nothing has another pointer and is not.
    auto run = std::make_shared<const std::function<void()>>([] {});
    CommonMessage withAction = m;
    withAction.actionState = MessageAction{QStringLiteral("Retry"), run};
    CommonMessage same = withAction;
    EXPECT_EQ(withAction, same);
    same.actionState->onPressed = std::make_shared<const std::function<void()>>([] {});
    EXPECT_NE(withAction, same);

    const MigrationData data;
    EXPECT_TRUE(data.proxyGroups.isEmpty());
    // The map starts unset, which can be told apart from a map that is present but empty.
    EXPECT_FALSE(data.configMap);
}

TEST(DerivedState, SnapshotsCompareByValue)
{
    ProxyState a{true, true, {QStringLiteral("localhost")}, 7890};
    EXPECT_EQ(a, (ProxyState{true, true, {QStringLiteral("localhost")}, 7890}));
    EXPECT_NE(a, (ProxyState{true, true, {}, 7890}));
    EXPECT_EQ(toString(a),
              QStringLiteral("ProxyState(isStart: true, systemProxy: true, bassDomain: [localhost], port: 7890)"));

    NetworkDetectionState n{false, IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("DE")}};
    EXPECT_EQ(n, (NetworkDetectionState{false, IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("DE")}}));
    EXPECT_TRUE(toString(n).contains(QStringLiteral("1.2.3.4")));

    TrayState t;
    t.brightness = Brightness::dark;
    EXPECT_TRUE(toString(t).contains(QStringLiteral("brightness: Brightness.dark")));
    // The width is a fractional number, so 320 prints as 320.0.
    EXPECT_EQ(toString(DashboardState{{DashboardWidget::networkSpeed}, 320}),
              QStringLiteral("DashboardState(dashboardWidgets: [DashboardWidget.networkSpeed], contentWidth: 320.0)"));
    ComputeGroupsState c;
    c.delayMap.insert(QStringLiteral("u"), {{QStringLiteral("p"), 5}});
    ComputeGroupsState d = c;
    EXPECT_EQ(c, d);
    // Inserting under the existing key u replaces its inner map, so p goes from 5 to no figure. An
    // entry without a figure still counts in the comparison.
    d.delayMap.insert(QStringLiteral("u"), {{QStringLiteral("p"), std::nullopt}});
    EXPECT_NE(c, d);
}

TEST(DerivedState, PairsAndTriplesNameTheirTypes)
{
    const VM2<bool, RouteMode> pair{true, RouteMode::config};
    EXPECT_EQ(toString(pair), QStringLiteral("VM2<bool, RouteMode>(a: true, b: RouteMode.config)"));
    EXPECT_EQ(pair, (VM2<bool, RouteMode>{true, RouteMode::config}));
    EXPECT_NE(pair, (VM2<bool, RouteMode>{false, RouteMode::config}));
    const VM3<Mode, qint64, bool> triple{Mode::global, 7890, false};
    // The type names in the text are display names and not the C++ ones: qint64 prints as int, and
    // further down QList<QString> prints as List<String>.
    EXPECT_EQ(toString(triple), QStringLiteral("VM3<Mode, int, bool>(a: Mode.global, b: 7890, c: false)"));
    const VM2<bool, QList<QString>> lists{true, {QStringLiteral("a")}};
    EXPECT_EQ(lists, (VM2<bool, QList<QString>>{true, QList<QString>{QStringLiteral("a")}}));
    EXPECT_EQ(toString(lists), QStringLiteral("VM2<bool, List<String>>(a: true, b: [a])"));
}

TEST(UpdateParams, WritesTheCoresKeysInOrder)
{
    UpdateParams p;
    p.mixedPort = 7890;
    p.externalController = ExternalControllerStatus::close;
    const Json j = toJson(p);
    // Collecting the keys in a vector checks their order along with their names. A sorted object
    // would begin with allow-lan and not with tun.
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"tun", "mixed-port", "allow-lan", "find-process-mode", "mode", "log-level",
                                        "ipv6", "tcp-concurrent", "external-controller", "unified-delay"}));
    // A closed controller is sent as an empty text; the key is neither dropped nor null.
    EXPECT_EQ(j.at("external-controller"), "");
    p.externalController = ExternalControllerStatus::open;
    EXPECT_EQ(toJson(p).at("external-controller"), "127.0.0.1:9090");
    EXPECT_EQ(toJson(p).at("tun").at("device"), "tovra");

    // copyWithTun lets the callback change the tun of a new record and leaves p as it was. Setting
    // enable back to false makes the two equal again, which shows that no other compared field
    // changed.
    const UpdateParams on = p.copyWithTun([](Tun& t) { t.enable = true; });
    EXPECT_TRUE(on.tun.enable);
    EXPECT_FALSE(p.tun.enable);
    UpdateParams back = on;
    back.tun.enable = false;
    EXPECT_EQ(back, p);

    const Json data = paramsData(p);
    // The text has to be taken out as a string and parsed, so the test stops here if data is of
    // another kind.
    ASSERT_TRUE(data.is_string());
    EXPECT_EQ(Json::parse(data.get<std::string>()), toJson(p));
}

} // namespace
} // namespace tovra
