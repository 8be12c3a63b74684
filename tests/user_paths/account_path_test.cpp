// A user's path through the account and settings pages of the demo: the
// account page with the demo's plan, the settings page, the diagnostics with
// every section filled from the demo's helper service, and a custom rule
// added in the rules pane that the core's next configuration carries ahead
// of the service's rules.
#include "user_paths/demo_user.h"

#include "support/wait_until.h"

#include <QQuickItem>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra::test {
namespace {

class AccountPathTest : public DemoPathTest {
protected:
    // The texts of the shown items named `name` inside the shown `section`.
    QStringList textsIn(const QString& section, const QString& name) const
    {
        QStringList out;
        QQuickItem* within = user.shown(section);
        for (QQuickItem* item : within ? user.shownItems(name) : QList<QQuickItem*>())
            for (QQuickItem* up = item; up; up = up->parentItem())
                if (up == within) {
                    // A pill shows its text in the label it holds.
                    const QVariant text = item->property("text");
                    out.append(text.isValid() || item->childItems().isEmpty()
                                   ? text.toString()
                                   : item->childItems().constFirst()->property("text").toString());
                    break;
                }
        return out;
    }
};

TEST_F(AccountPathTest, AccountSettingsDiagnosticsAndARuleThatReachesTheCore)
{
    ASSERT_TRUE(user.signIn()) << user.lastFailure().toStdString();

    // The account page: the demo's plan.
    ASSERT_TRUE(user.click(u"sidebarPage2"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"accountPage"_s));
    EXPECT_TRUE(waitUntil([&] { return user.textOf(u"planTitle"_s) == u"tovra: 标准版"_s; }, hangGuard))
        << user.textOf(u"planTitle"_s).toStdString();
    EXPECT_FALSE(user.textOf(u"planExpiry"_s).isEmpty());

    // The settings page, then its diagnostics: the overview, the components
    // and the services each list their entries, the helper's among them, and
    // the four maintenance actions are offered.
    ASSERT_TRUE(user.click(u"sidebarPage3"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"settingsPage"_s));
    ASSERT_TRUE(user.click(u"windowsDiagnostics"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"diagnosticsOverview"_s)) << "the diagnostics did not finish";
    for (const QString& section : {u"diagnosticsOverview"_s, u"diagnosticsComponents"_s, u"diagnosticsServices"_s}) {
        SCOPED_TRACE(section.toStdString());
        const QStringList pills = textsIn(section, u"diagnosticPill"_s);
        EXPECT_FALSE(pills.isEmpty());
        EXPECT_FALSE(pills.contains(QString())) << pills.join(u" | "_s).toStdString();
    }
    // The core's and the helper's files check out; the helper service runs
    // and answers.
    const QStringList components = textsIn(u"diagnosticsComponents"_s, u"diagnosticPill"_s);
    EXPECT_EQ(components.count(u"正常"_s), components.size()) << components.join(u" | "_s).toStdString();
    const QStringList services = textsIn(u"diagnosticsServices"_s, u"diagnosticPill"_s);
    EXPECT_TRUE(services.contains(u"运行中"_s)) << services.join(u" | "_s).toStdString();
    for (const QString& bad : {u"未安装"_s, u"异常"_s, u"未知"_s})
        EXPECT_FALSE(services.contains(bad)) << services.join(u" | "_s).toStdString();
    for (const QString& action : {u"startService"_s, u"repairService"_s, u"reinstallService"_s, u"stopService"_s})
        EXPECT_NE(user.shown(action), nullptr) << action.toStdString();
    EXPECT_NE(user.shown(u"copyDiagnostics"_s), nullptr);

    // Back to the settings, into the rules pane: a rule through the quick
    // builder, with the kind and policy it offers first.
    ASSERT_TRUE(user.click(u"headerBack"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.click(u"customRules"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.waitShown(u"ruleList"_s));
    const qsizetype documents = user.setupDocuments().size();
    ASSERT_TRUE(user.typeInto(u"contentField"_s, u"userpath.example"_s)) << user.lastFailure().toStdString();
    ASSERT_TRUE(user.click(u"addRule"_s)) << user.lastFailure().toStdString();
    EXPECT_TRUE(user.waitToast(u"规则已添加"_s)) << user.toasts().join(u" | "_s).toStdString();
    QString line;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem* shown : user.shownItems(u"ruleLine"_s))
            if (shown->property("text").toString().contains(u"userpath.example"_s))
                line = shown->property("text").toString();
        return !line.isEmpty();
    })) << "the new rule is not listed";

    // The core's next configuration matches it before the service's rules.
    ASSERT_TRUE(waitUntil([&] { return user.setupDocuments().size() > documents; }, hangGuard))
        << "no configuration after the rule";
    const YAML::Node document = YAML::Load(user.setupDocuments().constLast().toStdString());
    ASSERT_TRUE(document["rules"].IsSequence());
    ASSERT_GE(document["rules"].size(), 2u);
    EXPECT_EQ(QString::fromStdString(document["rules"][0].as<std::string>()), line);
    EXPECT_EQ(document["rules"][document["rules"].size() - 1].as<std::string>(), "MATCH,节点选择");
}

} // namespace
} // namespace tovra::test
