// The home page's mode change as the stand-in core sees it: which selections
// are saved in the profile and sent around the configuration update, the
// retries of a failing send, the time limit (told also after the page is
// gone), and that changes run one at a time.
#include "pages/tovra/home/mode_change.h"
#include "pages/tovra/shell/shell_run_services.h"

#include "actions/proxies_action.h"
#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/home_page_model.h"
#include "pages/tovra/brand/gateway_error_texts.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// The core's groups: G holds n1 and n2; GLOBAL holds `globalMembers`.
std::string proxiesAnswer(const QStringList& globalMembers)
{
    Json proxies = Json::object();
    for (const char* n : {"n1", "n2"})
        proxies[n] = {{"name", n}, {"type", "Shadowsocks"}};
    proxies["DIRECT"] = {{"name", "DIRECT"}, {"type", "Direct"}};
    proxies["G"] = {{"name", "G"}, {"type", "Selector"}, {"hidden", false}, {"now", "n2"}, {"all", {"n1", "n2"}}};
    Json members = Json::array();
    for (const QString& m : globalMembers)
        members.push_back(m.toStdString());
    proxies["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"now", "G"}, {"all", members}};
    return Json{{"getProxies", {{"proxies", proxies}, {"all", {"GLOBAL", "G", "n1", "n2", "DIRECT"}}}}}.dump();
}

class ModeChangeTest : public SetupActionTest {
protected:
    void start(const QStringList& globalMembers, bool running)
    {
        qputenv("TOVRA_FAKE_CORE_ANSWERS", QByteArray::fromStdString(proxiesAnswer(globalMembers)));
        make(1);
        if (running) {
            cells->set(initProvider(), true);
            runTask(cells->notifier(setupActionProvider()).updateStatus(true));
            ASSERT_TRUE(cells->read(isStartProvider()));
            // The start's own debounced set-up goes first.
            QTest::qWait(900);
        }
        runTask(cells->notifier(proxiesActionProvider()).updateGroups());
        ASSERT_FALSE(cells->read(groupsProvider()).isEmpty());
        // The run's controls on the road's cells, as the page's context
        // hands them.
        context = std::make_unique<TestPageContext>();
        context->services().setProfiles(std::make_unique<pages::shell::RunProfileControl>(*cells));
        context->services().setNodeGroups(std::make_unique<pages::shell::RunNodeGroups>(*cells));
        context->services().setNodeSelection(std::make_unique<pages::shell::RunNodeSelection>(*cells));
        change = std::make_unique<ModeChange>(cells.get(), context->services());
        seen = methods().size();
        queue.shown.clear();
    }
    ModeChange::Request request(Mode mode, std::optional<QString> selection = u"n1"_s)
    {
        ModeChange::Request r;
        r.groups = cells->read(groupsProvider());
        r.displayGroup = getGroup(r.groups, u"G"_s);
        r.displayProxies = displayProxies(r.displayGroup);
        r.selection = std::move(selection);
        r.mode = mode;
        return r;
    }
    // What the core received since start(), of the methods that matter here:
    // "changeProxy group proxy", "updateConfig mode", "getProxies".
    QStringList atCore() const
    {
        QStringList out;
        const QStringList lines = recordedRequests();
        for (qsizetype i = seen; i < lines.size(); ++i) {
            const Json r = Json::parse(lines[i].toStdString());
            const std::string method = r["method"];
            const Json data =
                r["data"].is_string() ? Json::parse(r["data"].get<std::string>(), nullptr, false) : r["data"];
            if (method == "changeProxy")
                out.append(QString::fromStdString("changeProxy " + data.value("group-name", "") + " "
                                                  + data.value("proxy-name", "")));
            else if (method == "updateConfig")
                out.append(QString::fromStdString("updateConfig " + data.value("mode", "")));
            else if (method == "getProxies" && (out.isEmpty() || out.last() != u"getProxies"_s))
                out.append(u"getProxies"_s);
        }
        return out;
    }
    OrderedMap<QString, QString> saved() { return cells->read(selectedMapProvider()); }
    Mode mode() { return cells->read(patchClashConfigProvider()).mode; }
    void TearDown() override
    {
        change.reset();
        context.reset();
        SetupActionTest::TearDown();
    }

    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<ModeChange> change;
    qsizetype seen = 0;
};

} // namespace

TEST_F(ModeChangeTest, SelectionsAsSeenAtTheCore)
{
    const QStringList both{u"G"_s, u"n1"_s, u"n2"_s, u"DIRECT"_s};
    struct Case {
        const char* name;
        QStringList globalMembers;
        bool running;
        Mode mode;
        std::optional<QString> selection;
        OrderedMap<QString, QString> saved;
        QStringList atCore;
    } cases[] = {
        {"running, to global, n1 in G and GLOBAL",
         both,
         true,
         Mode::global,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"n1"_s}},
         {u"changeProxy G n1"_s, u"changeProxy GLOBAL n1"_s, u"getProxies"_s, u"updateConfig global"_s,
          u"changeProxy GLOBAL n1"_s, u"getProxies"_s}},
        {"running, to rule", both, true, Mode::rule, u"n1"_s, {}, {u"updateConfig rule"_s, u"getProxies"_s}},
        {"running, n1 only in G, G in GLOBAL",
         {u"G"_s, u"DIRECT"_s},
         true,
         Mode::global,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"G"_s}},
         {u"changeProxy G n1"_s, u"changeProxy GLOBAL G"_s, u"getProxies"_s, u"updateConfig global"_s,
          u"changeProxy GLOBAL G"_s, u"getProxies"_s}},
        {"running, no candidate", both, true, Mode::global, u"zz"_s, {}, {u"updateConfig global"_s, u"getProxies"_s}},
        {"running, a trimmed name matches",
         both,
         true,
         Mode::global,
         u" n1 "_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"n1"_s}},
         {u"changeProxy G n1"_s, u"changeProxy GLOBAL n1"_s, u"getProxies"_s, u"updateConfig global"_s,
          u"changeProxy GLOBAL n1"_s, u"getProxies"_s}},
        // Stopped: sent before (failures ignored) and again after the profile
        // is applied (which reads the groups); no configuration update.
        {"stopped, to global",
         both,
         false,
         Mode::global,
         u"n1"_s,
         {{u"G"_s, u"n1"_s}, {u"GLOBAL"_s, u"n1"_s}},
         {u"changeProxy G n1"_s, u"changeProxy GLOBAL n1"_s, u"getProxies"_s, u"changeProxy G n1"_s,
          u"changeProxy GLOBAL n1"_s, u"getProxies"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.globalMembers, c.running);
        runTask(change->applyModeChange(request(c.mode, c.selection)));
        EXPECT_EQ(saved(), c.saved);
        EXPECT_EQ(atCore(), c.atCore) << atCore().join(u" | ").toStdString();
        EXPECT_EQ(mode(), c.mode);
        EXPECT_TRUE(queue.shown.isEmpty()) << queue.shown.join(u'|').toStdString();
        EXPECT_FALSE(change->running());
        change.reset();
        end();
    }
}

TEST_F(ModeChangeTest, AFailingSendIsTriedThreeTimesThenShown)
{
    start({u"G"_s, u"n1"_s}, true);
    QList<qint64> tries;
    QElapsedTimer clock;
    clock.start();
    // The run's road keeps the choice; the core refuses every send.
    struct Refusing : pages::shell::RunNodeSelection {
        Refusing(StateContainer& cells, std::function<void(QString)> tried)
            : RunNodeSelection(cells), tried(std::move(tried))
        {}
        QCoro::Task<void> send(ProxySelectionUpdates selections, bool) override
        {
            tried(selections.keys().value(0));
            throw std::runtime_error("the core refused the selection");
            co_return;
        }
        std::function<void(QString)> tried;
    };
    context->services().setNodeSelection(std::make_unique<Refusing>(*cells, [&](const QString& group) {
        if (group == u"G"_s)
            tries.append(clock.elapsed());
    }));
    runTask(change->applyModeChange(request(Mode::global)));
    ASSERT_EQ(tries.size(), 3);
    // The pauses are coarse timers, which Qt may fire up to 5 % early.
    EXPECT_GE(tries[1] - tries[0], 332);
    EXPECT_GE(tries[2] - tries[1], 665);
    EXPECT_EQ(queue.shown, QStringList{pages::brand::friendlyGatewayError(
                               std::make_exception_ptr(std::runtime_error("the core refused the selection")))});
    // Saved before sending; the sequence ended before the mode changed.
    EXPECT_EQ(saved().value(u"GLOBAL"_s), u"n1"_s);
    EXPECT_EQ(mode(), Mode::rule);
    EXPECT_FALSE(change->running());
}

TEST_F(ModeChangeTest, AnUpdatePastTheLimitSaysSoAlsoWhenThePageIsGone)
{
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"updateConfig": 1500})");
    for (const bool pageGone : {false, true}) {
        SCOPED_TRACE(pageGone);
        start({u"G"_s, u"n1"_s}, true);
        // Tapped on the home page, which the user may leave at once; its
        // context hands the run's controls on the road's cells.
        ModeChange& run = *ModeChange::of(context->services());
        run.setLimits({300ms});
        auto page = std::make_unique<HomePageModel>();
        context->adopt(*page);
        page->chooseMode(u"rule"_s);
        ASSERT_TRUE(run.running());
        if (pageGone)
            page.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, 5000));
        EXPECT_EQ(queue.shown, QStringList{mode_change_texts::timedOut});
        // The mode is stored; the update itself goes on.
        EXPECT_EQ(mode(), Mode::rule);
        ASSERT_TRUE(QTest::qWaitFor([&] { return atCore().contains(u"updateConfig rule"_s); }, 5000));
        QTest::qWait(1600);
        page.reset();
        change.reset();
        end();
    }
}

TEST_F(ModeChangeTest, ChangesRunOneAtATime)
{
    qputenv("TOVRA_FAKE_CORE_DELAYS", R"({"updateConfig": 400})");
    start({u"G"_s, u"n1"_s, u"n2"_s}, true);
    QSignalSpy busy(change.get(), &ModeChange::runningChanged);
    EXPECT_TRUE(change->changeMode(request(Mode::global)));
    EXPECT_TRUE(change->running());
    // A quick second tap while the first runs is ignored.
    EXPECT_FALSE(change->changeMode(request(Mode::rule)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !change->running(); }, 10000));
    EXPECT_EQ(busy.size(), 2);
    EXPECT_EQ(mode(), Mode::global);
    const QStringList core = atCore();
    EXPECT_EQ(core.filter(u"updateConfig"_s), QStringList{u"updateConfig global"_s});
    // Once it ended, the next change runs.
    EXPECT_TRUE(change->changeMode(request(Mode::rule)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !change->running(); }, 10000));
    EXPECT_EQ(mode(), Mode::rule);
}

TEST_F(ModeChangeTest, OneChangeRunsPerRun)
{
    start({u"G"_s}, false);
    ModeChange* first = ModeChange::of(context->services());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, ModeChange::of(context->services()));
    EXPECT_EQ(first->parent(), cells.get());
}

// What the home page shows in its node row for the current mode's groups.
static QString shownNode(StateContainer& cells)
{
    const QList<Group> groups = cells.read(currentGroupsStateProvider()).value;
    const std::optional<Group> group = displayGroup(groups);
    const QList<Proxy> proxies = displayProxies(group);
    const std::optional<QString> watched =
        group ? cells.read(selectedProxyNameProvider()(group->name)) : std::optional<QString>();
    const std::optional<Proxy> selected = selectedProxy(proxies, effectiveSelectedName(proxies, watched, {}, false));
    return homeNodeRowValue(true, group && !proxies.isEmpty(), false, selected).text.simplified;
}

// Reads of the groups overlap: the debounced refresh after a node choice,
// the mode change's own. A read asked while the core was still loading its
// proxies, whose empty answer comes after the mode change has read the
// groups afresh, must not put the emptiness back: the home page would read
// "点击更新节点" with a node chosen.
TEST_F(ModeChangeTest, AnOlderReadOfTheGroupsEndingLateKeepsTheNewerOne)
{
    start({u"G"_s, u"n1"_s, u"n2"_s}, true);
    ASSERT_EQ(shownNode(*cells), shownNodeLabel(u"n2"_s));
    const qsizetype before = sent("getProxies").size();
    // The core reloads: its next three answers hold nothing and come late.
    cue(Json{{"reload", 3}, {"ms", 2500}});
    QTest::qWait(100);
    auto late = context->services().nodeGroups()->updateGroups();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("getProxies").size() == before + 3; }, 20000));

    // Meanwhile to global on n1, read afresh at once.
    runTask(change->applyModeChange(request(Mode::global)));
    ASSERT_EQ(shownNode(*cells), shownNodeLabel(u"n1"_s));
    runTask(std::move(late));
    EXPECT_EQ(shownNode(*cells), shownNodeLabel(u"n1"_s));

    // And back to rule, still on n1.
    runTask(change->applyModeChange(request(Mode::rule)));
    EXPECT_EQ(shownNode(*cells), shownNodeLabel(u"n1"_s));
}
