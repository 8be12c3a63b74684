// A user's path on the home page of the demo: sign in, read the node in use
// on the card, pick another node in the picker, switch to the global mode
// and back, connect; the stand-in core receives the selections and mode
// changes in the order the page sends them; connected, the picker measures
// the nodes and the card shows the node's delay.
#include "user_paths/demo_user.h"

#include "support/wait_until.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::test {
namespace {

class HomePathTest : public DemoPathTest {
protected:
    // The core's requests from the `from`th on that change a selection or
    // the mode, as "changeProxy <group> <proxy>" and "updateConfig <mode>",
    // with "getProxies" and "setupConfig" as their names.
    QStringList selectionsSince(qsizetype from) const
    {
        QStringList out;
        const QList<QByteArray> lines = user.coreRequests();
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QJsonObject request = QJsonDocument::fromJson(lines[i]).object();
            const QString method = request.value(u"method"_s).toString();
            const QJsonObject data = QJsonDocument::fromJson(request.value(u"data"_s).toString().toUtf8()).object();
            if (method == u"changeProxy"_s)
                out.append(u"changeProxy %1 %2"_s.arg(data.value(u"group-name"_s).toString(),
                                                      data.value(u"proxy-name"_s).toString()));
            else if (method == u"updateConfig"_s)
                out.append(u"updateConfig "_s + data.value(u"mode"_s).toString());
            else if (method == u"getProxies"_s || method == u"setupConfig"_s)
                out.append(method);
        }
        return out;
    }
};

TEST_F(HomePathTest, PickANodeSwitchToGlobalAndBackThenConnect)
{
    ASSERT_TRUE(user.signIn()) << user.lastFailure().toStdString();

    // The card: the selection of the demo's selection group.
    QQuickItem* row = user.waitShown(u"nodeRow"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(user.waitNodesShown()) << user.lastFailure().toStdString();
    const QString first = user.shownNode();
    const QString other = first.endsWith(u"演示节点 日本 01"_s) ? u"演示节点 新加坡 01"_s : u"演示节点 日本 01"_s;

    // The picker: another node.
    const qsizetype start = user.coreRequests().size();
    ASSERT_TRUE(user.click(u"nodeRow"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"nodeList"_s));
    ASSERT_TRUE(user.click(u"node-"_s + other)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitGone(u"nodeList"_s));
    // The row names the node with its region.
    EXPECT_TRUE(waitUntil([&] { return user.shownNode().endsWith(other); }))
        << user.shownNode().toStdString();
    // The choice reaches the core before the user's next tap.
    // A refresh of the groups can reach the core first; the choice itself is
    // a "changeProxy".
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList since = selectionsSince(start);
            return std::any_of(since.begin(), since.end(),
                               [](const QString& entry) { return entry.startsWith(u"changeProxy "_s); });
        },
        hangGuard))
        << "the choice was not sent";

    // Global, then rule again: each option waits for the change before it.
    ASSERT_TRUE(user.click(u"modeGlobal"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* option = user.shown(u"modeGlobal"_s);
        return option && option->property("selected").toBool() && option->isEnabled();
    }));
    ASSERT_TRUE(user.click(u"modeRule"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* option = user.shown(u"modeRule"_s);
        return option && option->property("selected").toBool() && option->isEnabled();
    }));
    EXPECT_TRUE(user.shownNode().endsWith(other)) << "the node stays in use";

    // Connect.
    EXPECT_TRUE(user.connect()) << user.lastFailure().toStdString();

    // At the core, in order: with the proxy stopped, the switch to global
    // sends the node for the selection group and for "GLOBAL" before the
    // profile (which carries the choice) is applied, and again after it; the
    // switch back sends no selection; the connection updates the
    // configuration in rule mode. The choice itself comes first.
    const QString group = u"节点选择"_s;
    const QStringList expected{
        u"changeProxy %1 %2"_s.arg(group, other), u"changeProxy %1 %2"_s.arg(group, other),
        u"changeProxy GLOBAL %1"_s.arg(other),    u"changeProxy %1 %2"_s.arg(group, other),
        u"changeProxy GLOBAL %1"_s.arg(other),
    };
    const QStringList all = selectionsSince(start);
    QStringList sends;
    QString lastUpdate;
    for (const QString& entry : all) {
        if (entry.startsWith(u"changeProxy "_s))
            sends.append(entry);
        if (entry.startsWith(u"updateConfig "_s))
            lastUpdate = entry;
    }
    EXPECT_EQ(sends, expected) << all.join(u" | "_s).toStdString();
    EXPECT_EQ(lastUpdate, u"updateConfig rule"_s) << all.join(u" | "_s).toStdString();
    // The profile is applied between the two pairs, with the choice in it.
    qsizetype pairs = 0;
    bool appliedBetween = false;
    for (const QString& entry : all) {
        pairs += entry == expected[2] ? 1 : 0;
        appliedBetween = appliedBetween || (pairs == 1 && entry == u"setupConfig"_s);
    }
    EXPECT_TRUE(appliedBetween) << all.join(u" | "_s).toStdString();
    bool carried = false;
    for (const QByteArray& data : user.coreRequestsOf("setupConfig"))
        carried = carried
                  || QJsonDocument::fromJson(data).object().value(u"selected-map"_s).toObject().value(group)
                         == QJsonValue(other);
    EXPECT_TRUE(carried) << "no configuration carries the choice";

    // Connected, the picker measures the nodes; back on the card, the node
    // in use shows its delay.
    ASSERT_TRUE(user.click(u"nodeRow"_s)) << user.lastFailure().toStdString();
    const auto measured = [](const QString& delay) { return delay.endsWith(u" ms"_s) || delay == u"超时"_s; };
    EXPECT_TRUE(waitUntil(
        [&] {
            QQuickItem* row = user.shown(u"node-"_s + other);
            for (QQuickItem* text : row ? user.shownItems(u"delayText"_s) : QList<QQuickItem*>())
                for (QQuickItem* up = text; up; up = up->parentItem())
                    if (up == row && measured(text->property("text").toString()))
                        return true;
            return false;
        },
        hangGuard))
        << "the picker shows no delay for " << other.toStdString();
    ASSERT_TRUE(user.click(u"pickerBack"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitGone(u"nodeList"_s));
    EXPECT_TRUE(waitUntil([&] { return measured(user.textInside(u"nodeRow"_s, u"rowDelay"_s)); }, hangGuard))
        << user.textInside(u"nodeRow"_s, u"rowDelay"_s).toStdString();
    EXPECT_TRUE(user.shownNode().endsWith(other));
}

} // namespace
} // namespace tovra::test
