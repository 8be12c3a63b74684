// The diagnostics pane as the settings page shows it, on a scripted machine:
// a maintenance action shows its progress on its own row, and the list stays
// shown, where the user scrolled to, while the pane collects again.
#include "install_folder.h"
#include "pages/settings/rules/rules_scene.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "pages/tovra/settings/diagnostics/diagnostics_pane_model.h"
#include "pages/tovra/settings/page/settings_page_model.h"

#include "support/wait_until.h"

#include <QQmlContext>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Loads the real DiagnosticsPane into a scene whose settings page model uses a fake platform and a
// scripted machine, then drives it with clicks and watches its items. The machine, the platform
// and the context property are set up before the pane loads, and the pane's model is then taken
// from the loaded root. The test scrolls to the repair row, runs the repair with slow answers and
// samples what is visible until the next collection ends.
struct DiagnosticsPaneScene : RulesScene {
    InstallFolder folder;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<FakeSettingsPlatform> platform = std::make_shared<FakeSettingsPlatform>();
    SettingsPageModel settings;
    DiagnosticsPaneModel* pane = nullptr;

    DiagnosticsPaneScene() { settings.setPlatform(platform); }
    ~DiagnosticsPaneScene() override
    {
        // Checks that passed their time limit still run and count themselves on the machine, so
        // they must end first. The scene then goes before this struct's members, because its QML
        // refers to the settings member, which would otherwise be destroyed before the base class
        // frees the root.
        EXPECT_TRUE(waitUntil([&] { return machine->running == 0; }, 10s));
        root.reset();
        component.reset();
    }

    void loadPane()
    {
        ASSERT_NO_FATAL_FAILURE(folder.make());
        machine->clock = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
        folder.placeOn(*machine);
        platform->sources = machine;
        // Must be set before the load, as the QML text below binds platformOwner to this name.
        engine.rootContext()->setContextProperty(u"paneOwner"_s, &settings);
        loadRules(u"DiagnosticsPane { anchors.fill: parent; platformOwner: paneOwner }"_s);
        pane = root->property("model").value<DiagnosticsPaneModel*>();
        ASSERT_TRUE(pane);
        pane->setLimits({200ms, 200ms, 200ms, 200ms, 200ms, 200ms});
        ASSERT_TRUE(waitUntil([&] { return pane->ready(); }));
        QTest::qWait(50);
    }
    QQuickItem* list() const
    {
        QQuickItem* scroll = shown(u"diagnosticsScroll"_s);
        return scroll ? scroll->property("contentItem").value<QQuickItem*>() : nullptr;
    }
};

TEST_F(DiagnosticsPaneScene, ARepairKeepsTheListShownWhereTheUserWas)
{
    loadPane();
    QQuickItem* repair = shown(u"repairService"_s);
    ASSERT_TRUE(repair);
    // Worked out anew at each call, because scrolling moves the row within the scene.
    const auto centre = [&] { return repair->mapToScene(QPointF(repair->width() / 2, repair->height() / 2)); };
    // Down the list until the repair row is in view, as a user scrolls.
    QQuickItem* flickable = list();
    // Puts the row's top at the middle of the view, but no further than the end of the list. With
    // a content height of 1000, a view of 400 and a row at 900, 700 is capped to 600.
    flickable->setProperty(
        "contentY", std::min(flickable->property("contentHeight").toReal() - flickable->height(),
                             repair->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF()).y()
                                 - flickable->height() / 2));
    QTest::qWait(50);
    ASSERT_GT(centre().y(), 0);
    ASSERT_LT(centre().y(), window.height()) << "the repair row is in view";
    const qreal top = list()->property("contentY").toReal();
    // A list already at the top could not show a jump back to the top.
    ASSERT_GT(top, 0);

    // The repair and the collection after it each take a while.
    platform->actionDelay = 300ms;
    // Longer than the 200 ms limits given to the pane.
    machine->ping = {true, 300ms};
    QSignalSpy collected(pane, &DiagnosticsPaneModel::collected);
    click(repair);
    ASSERT_TRUE(waitUntil([&] { return pane->actionRunning(); }, 5s));
    // These keep what was seen at any poll, since the states last only a short while and would be
    // gone once the wait ends.
    bool rowProgress = false;
    bool listGone = false;
    bool spinner = false;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* running = nullptr;
        for (QQuickItem* item : findItems(repair, u"serviceActionRunning"_s))
            running = item;
        rowProgress = rowProgress || (running && running->isVisible());
        listGone = listGone || !shown(u"diagnosticsScroll"_s)->isVisible();
        spinner = spinner || shown(u"diagnosticsLoading"_s)->isVisible();
        return !pane->actionRunning() && collected.size() == 1;
    }));
    EXPECT_EQ(platform->actions, QList<int>{1});
    EXPECT_TRUE(rowProgress) << "the repair row shows its progress";
    EXPECT_FALSE(listGone) << "the list stays shown during the repair and the collection after it";
    EXPECT_FALSE(spinner);
    // Leaves time for a late layout change to move the list.
    QTest::qWait(100);
    EXPECT_EQ(list()->property("contentY").toReal(), top) << "the list stays where the user was";

    // A refresh the user asks for shows the progress until the new report.
    click(shown(u"refreshDiagnostics"_s));
    EXPECT_TRUE(waitUntil([&] { return shown(u"diagnosticsLoading"_s)->isVisible(); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return collected.size() == 2; }));
}

} // namespace
