// A node choice made on the mounted shell, by each control that makes one,
// and the road it takes: the context's one NodeSelection, recorded here, in
// the order and at the pace each control promises (the run's road itself, at
// the stand-in core, is the mode change test's). The picker's choice is kept
// and sent at once; the mode change keeps the node in use and sends it around
// the profile's application; the chain's entry is kept and sent on the
// debounced timer; the recovery dialog updates the nodes and chooses none.
#include "pages/shell/shell_view_fixture.h"

#include "actions/app_container.h"
#include "pages/common/core_groups.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

// Named: the scene tests are compiled in batches, where another file's
// Case would meet this one.
namespace node_choice_scene {

QString described(const ProxySelectionUpdates& selections)
{
    QStringList pairs;
    for (const QString& group : selections.keys())
        pairs.append(group + u"="_s + selections.value(group));
    return pairs.join(u' ');
}

// Every call at the road, in order.
struct RecordingRoad : NodeSelection {
    explicit RecordingRoad(QStringList& calls) : calls(calls) {}
    QCoro::Task<void> keep(ProxySelectionUpdates selections) override
    {
        calls.append(u"keep "_s + described(selections));
        co_return;
    }
    QCoro::Task<void> send(ProxySelectionUpdates selections, bool ignoreFailures) override
    {
        calls.append((ignoreFailures ? u"send, failures ignored "_s : u"send "_s) + described(selections));
        co_return;
    }
    void sendSoon(const ProxySelectionUpdates& selections) override
    {
        calls.append(u"send soon "_s + described(selections));
    }
    QStringList& calls;
};

// The groups of the run's cells; reading them again and the delay test end
// at once.
struct CellGroups : NodeGroupControl {
    QList<Group> currentGroups() const override
    {
        StateContainer* cells = globalState().container();
        return cells ? cells->read(currentGroupsStateProvider()).value : QList<Group>{};
    }
    QCoro::Task<void> updateGroups() override { co_return; }
    QCoro::Task<bool> testNodeDelays(GatewayClientConfig, Group, QList<Proxy>) override { co_return false; }
};

struct Case {
    const char* name;
    // The core holds the group "Proxy" (n1 in use, n2) and GLOBAL over it;
    // without nodes it holds nothing.
    bool nodes;
    // Pressed first, in order.
    QList<const char*> openers;
    const char* control;
    QStringList calls;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    // Rule mode shows the group alone: the choice is its selection.
    {"PickerChoice", true, {"nodeRow"}, "node-n2", {u"keep Proxy=n2"_s, u"send Proxy=n2"_s}},
    // To global with the proxy stopped: the node in use kept in the group
    // and in GLOBAL, sent before the mode changes (failures ignored) and
    // again once the profile is applied.
    {"ModeChange",
     true,
     {},
     "modeGlobal",
     {u"keep Proxy=n1 GLOBAL=n1"_s, u"send, failures ignored Proxy=n1 GLOBAL=n1"_s, u"send Proxy=n1 GLOBAL=n1"_s}},
    // The chain switched on makes the node in use its entry.
    {"ChainEntry", true, {}, "chainSwitch", {u"keep Proxy=n1"_s, u"send soon Proxy=n1"_s}},
    {"RecoveryUpdate", false, {"nodeRow"}, "recoveryRefresh", {}},
};

class NodeChoiceTest : public ShellViewFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ShellViewFixture::SetUp();
        services->setNodeSelection(std::make_unique<RecordingRoad>(calls));
        services->setNodeGroups(std::make_unique<CellGroups>());
    }
    void TearDown() override
    {
        ShellViewFixture::TearDown();
        globalState().setContainer(nullptr);
        run.reset();
    }
    void signIn(bool nodes)
    {
        gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
        gateway(0).setData("/client/store/plans", R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500}]})");
        storeSession(3600);
        run = createStateContainer(AppState{}, Config{}, {});
        if (nodes) {
            Group shown = group(u"Proxy"_s, {u"n1"_s, u"n2"_s}, u"n1"_s);
            shown.hidden = false;
            run->set(groupsProvider(), QList<Group>{shown, group(u"GLOBAL"_s, {u"Proxy"_s, u"n1"_s, u"n2"_s})});
        }
        globalState().setContainer(run.get());
    }
    QQuickItem* shownItem(const char* name)
    {
        QQuickItem* found = windowItem(QString::fromLatin1(name));
        return found && found->isVisible() && found->isEnabled() ? found : nullptr;
    }
    void press(const char* name)
    {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (item = shownItem(name)) != nullptr; })) << name;
        // What opened has entered: the control is where it stays.
        waitUntil([] { return false; }, std::chrono::milliseconds(400));
        clickItem(item);
    }

    QStringList calls;
    std::unique_ptr<StateContainer> run;
};

TEST_P(NodeChoiceTest, TheChoiceTakesTheOneRoad)
{
    const Case& c = GetParam();
    signIn(c.nodes);
    load();
    ASSERT_TRUE(waitUntil([&] { return current() == u"frame"_s && shown->accountState()->current(); }));
    for (const char* opener : c.openers)
        press(opener);
    press(c.control);
    if (c.calls.isEmpty()) {
        // The update runs (its button turns idle again, or the dialog closes
        // on success) and keeps or sends no choice.
        ASSERT_TRUE(waitUntil([&] { return toasts.shown.contains(u"正在更新节点..."_s); }));
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* button = windowItem(QString::fromLatin1(c.control));
            return !button || !button->isVisible() || button->isEnabled();
        }));
        EXPECT_TRUE(calls.isEmpty()) << calls.join(u" | ").toStdString();
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return calls.size() >= c.calls.size(); })) << calls.join(u" | ").toStdString();
    EXPECT_EQ(calls, c.calls) << calls.join(u" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Controls, NodeChoiceTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace node_choice_scene
