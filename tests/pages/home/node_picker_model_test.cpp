// The node picker's backend and the recovery dialog's: the test on opening,
// the messages of the header's test, outcomes that arrive after the picker
// or dialog went away, the subtitle, the rows' selection and delays, and the
// recovery's one-at-a-time refresh.
#include "pages/tovra/home/node_delay_watch.h"
#include "pages/tovra/home/node_picker_model.h"
#include "pages/tovra/home/node_recovery_model.h"
#include "pages/tovra/home/home_page_logic.h"

#include "actions/proxies_action.h"
#include "actions/road_fixture.h"
#include "pages/common/test_page_context.h"
#include "providers/app_state_cells.h"
#include <qcoro/qcorotimer.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

using namespace tovra;
using namespace tovra::pages::home;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

// A test or refresh whose outcome the case hands over when it likes.
struct Pending {
    // True from the start of run() until its loop is left, on success and on failure alike. The
    // cases that hide the picker or dialog wait on this, since the model then need not report the
    // end.
    bool running = false;
    // Empty means still pending. run() never clears it, so a value left here makes the next run
    // end without waiting.
    std::optional<bool> result;
    bool fails = false;
    int calls = 0;

    // Looks every 5 ms whether the case has set an outcome, so a case can check the state in
    // between for as long as it likes. The coroutine reads these members through this, so the
    // Pending must outlive a run that is still waiting.
    QCoro::Task<bool> run()
    {
        ++calls;
        running = true;
        // Either member ends the wait. The failure is looked at first below, so an empty result is
        // not read when only fails is set.
        while (!result && !fails) {
            auto waiting = QCoro::sleepFor(5ms);
            co_await waiting;
        }
        // Cleared before the throw, so that a wait for the end of the run also ends when it fails.
        running = false;
        if (fails)
            throw std::runtime_error("the core went away");
        co_return *result;
    }
};

// Builds a picker over the run's cells whose test and refresh are both Pending objects, so a case
// decides when and how each of them ends. The messages the picker shows are read from queue.
class NodePickerTest : public SetupActionTest {
protected:
    // A case may open several pickers in turn. Between two of them it resets the picker and then
    // calls end(), in that order, because the picker was given a plain pointer to the cells.
    void open(bool started, QStringList names = {u"n1"_s, u"n2"_s, u"n3"_s}, bool chainEnabled = false,
              bool chainReady = false, TovraChainState chainEffect = TovraChainState::unsent)
    {
        make(1, false);
        // A run time in the cells is what makes the run count as started. It is set before the
        // picker gets the cells, so the picker finds it there from the beginning.
        if (started)
            cells->set(runTimeProvider(), qint64(1));
        NodePickerInputs inputs;
        inputs.group.name = u"G"_s;
        inputs.group.testUrl = u"https://t.example/204"_s;
        for (const QString& n : names)
            inputs.proxies.append(Proxy{n, u"Shadowsocks"_s, std::nullopt});
        inputs.selectedName = u"n2"_s;
        // Shown delays are the stored ones divided by this: a stored 500 reads as 250 ms.
        inputs.clientConfig.delayMultiplier = 2;
        inputs.chainEnabled = chainEnabled;
        inputs.chainReady = chainReady;
        // The selected node is the entry.
        inputs.chainEntry = chainEnabled ? u"n2"_s : QString();
        inputs.chainEffect = chainEffect;
        NodePickerHooks hooks;
        // The arguments are dropped: these cases look at when a test runs and how often, not at
        // what it is asked to measure.
        hooks.testDelays = [this](GatewayClientConfig, Group, QList<Proxy>) { return test.run(); };
        hooks.refresh = [this] { return refresh.run(); };
        picker = std::make_unique<NodePickerModel>();
        context.adopt(*picker);
        // Attached while the picker is still empty, so the filling by setInputs is checked as
        // well. Fatal ends the run at the first breach of the model rules.
        tester = std::make_unique<QAbstractItemModelTester>(picker.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        picker->setInputs(std::move(inputs), cells.get(), std::move(hooks));
    }
    // The tester watches the picker and goes first. The picker goes before the base class takes
    // its part down, as it holds a plain pointer to the cells.
    void TearDown() override
    {
        tester.reset();
        picker.reset();
        SetupActionTest::TearDown();
    }

    // Both Pendings are declared before the picker and so are destroyed after it; its hooks reach
    // them through this.
    Pending test;
    Pending refresh;
    // The page's context, with the run's frame: messages reach `queue`.
    TestPageContext context;
    std::unique_ptr<NodePickerModel> picker;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(NodePickerTest, OpeningRunsOneSilentTestOnlyWhileStarted)
{
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started);
        test = {};
        // The outcome is set beforehand, so the test ends by itself as soon as it is run.
        test.result = true;
        open(started);
        // The entrance lasts past 300 ms and ends within 2 s. Timers of one
        // thread that are both due fire in the order they fall due, however
        // late a loaded machine lets them: one started before the picker's
        // and due 300 ms on finds the entrance still running, one started
        // after it and due 2 s on finds it over.
        std::optional<bool> enteringAt300ms;
        std::optional<bool> enteringAt2s;
        const auto lookAt = [&](std::chrono::milliseconds after, std::optional<bool>& seen) {
            // The timer is a child of the picker, so picker.reset() at the end of the round
            // removes it before the local it writes to goes out of scope.
            auto* timer = new QTimer(picker.get());
            timer->setSingleShot(true);
            // A coarse timer may shift its due time by up to 5 percent, and the comparison rests
            // on the order of the due times.
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, [&seen, this] { seen = picker->entering(); });
            timer->start(after);
        };
        lookAt(300ms, enteringAt300ms);
        picker->start();
        // The second start must not bring a second test: the count below stays at 1.
        picker->start();
        lookAt(2s, enteringAt2s);
        EXPECT_TRUE(picker->entering());
        if (started) {
            // The long limit is for a loaded machine; the wait ends as soon as the call is seen.
            // When not started there is no call to wait for, so the short wait below has to show
            // that none comes.
            ASSERT_TRUE(QTest::qWaitFor([&] { return test.calls > 0; }, 180000));
        }
        QTest::qWait(50); // and no more
        EXPECT_EQ(test.calls, started ? 1 : 0);
        EXPECT_TRUE(queue.shown.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return enteringAt2s.has_value(); }, 180000));
        EXPECT_EQ(enteringAt300ms, std::optional<bool>(true));
        EXPECT_EQ(enteringAt2s, std::optional<bool>(false));
        picker.reset();
        end();
    }
}

TEST_F(NodePickerTest, TheHeaderTestSaysWhenItStartsAndHowItEnded)
{
    // An empty result with fails set makes run() throw. The message that follows is then counted,
    // but its wording is not compared.
    struct Case {
        std::optional<bool> result;
        bool fails;
        QString end;
    } cases[] = {
        {true, false, node_picker_texts::tested},
        {false, false, node_picker_texts::coreNotReady},
        {std::nullopt, true, u"the core went away"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end.toStdString());
        test = {};
        // Not started, and yet the test runs when it is asked for: a run time is needed for the
        // automatic tests, not for this one.
        open(false);
        picker->testDelay(true);
        EXPECT_TRUE(picker->testing());
        EXPECT_EQ(picker->subtitle(), u"正在检测延迟"_s);
        // A second request while one runs is ignored, also a refresh.
        picker->testDelay(true);
        picker->refresh();
        // One message after two test requests and a refresh: the ignored ones are dropped without
        // a word and are not queued for later, as the call counts below confirm.
        EXPECT_EQ(queue.shown, QStringList{node_picker_texts::testing});
        test.result = c.result;
        test.fails = c.fails;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->testing(); }, 180000));
        EXPECT_EQ(test.calls, 1);
        EXPECT_EQ(refresh.calls, 0);
        // Asserted, not expected, because the second entry is read next.
        ASSERT_EQ(queue.shown.size(), 2);
        if (!c.fails) {
            EXPECT_EQ(queue.shown[1], c.end);
        }
        EXPECT_EQ(picker->subtitle(), u"3 个节点"_s);
        picker.reset();
        end();
    }
}

TEST_F(NodePickerTest, ClosingDuringATestShowsNoEndMessage)
{
    open(false);
    picker->testDelay(true);
    // Hidden while the test is still pending, so the outcome set on the next line finds the picker
    // closed.
    picker->setShown(false);
    test.result = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test.running; }, 180000));
    // The run is marked as ended before its caller gets the result. These 20 ms leave time for a
    // late message to show up.
    QTest::qWait(20);
    EXPECT_EQ(queue.shown, QStringList{node_picker_texts::testing});
}

TEST_F(NodePickerTest, ARefreshThatWorkedIsFollowedByOneSilentTestWhileStarted)
{
    // The silent test needs both a refresh that returned true and a started run; each of the other
    // two rows lacks one of them.
    struct Case {
        bool refreshed;
        bool started;
        int tests;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refreshed << c.started);
        test = {};
        // Set beforehand so that a test following the refresh ends by itself and busy() can fall.
        test.result = true;
        refresh = {};
        open(c.started);
        picker->refresh();
        EXPECT_EQ(picker->subtitle(), u"正在更新节点"_s);
        // Handed over only now, so that the subtitle above is read while the refresh is certainly
        // still running.
        refresh.result = c.refreshed;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->busy(); }, 180000));
        QTest::qWait(20);
        EXPECT_EQ(test.calls, c.tests);
        // The single message is that of the refresh's start. The test after it adds none, and
        // neither does a refresh that returned false.
        EXPECT_EQ(queue.shown, QStringList{node_picker_texts::refreshing});
        picker.reset();
        end();
    }
}

TEST_F(NodePickerTest, SubtitleByChainState)
{
    using enum TovraChainState;
    // The subtitle is the node count, followed by the chain's state while the chain is enabled.
    // With enabled and ready but entryMissing, three nodes give the count and "not in effect", and
    // the note names n2, the entry that open() sets.
    struct Case {
        bool enabled, ready;
        TovraChainState effect;
        QString subtitle, note;
    } cases[] = {
        {true, true, applied, u"3 个节点 · 当前选择为链式入口"_s, u"链式代理入口已生效"_s},
        // Ready, but not in effect: the note says why, as the chain panel does.
        {true, true, entryIsGroup, u"3 个节点 · 链式代理未生效"_s,
         u"链式代理未生效：入口「n2」是节点组，请在节点选择中选择一个节点"_s},
        {true, true, entryMissing, u"3 个节点 · 链式代理未生效"_s, u"链式代理未生效：入口节点「n2」不在当前配置中"_s},
        {true, true, finalRuleAhead, u"3 个节点 · 链式代理未生效"_s,
         u"链式代理未生效：自定义规则中的最终规则排在链式代理之前"_s},
        {true, true, unsent, u"3 个节点 · 链式代理未生效"_s, u"链式代理未生效：配置尚未应用到核心"_s},
        {true, false, incomplete, u"3 个节点 · 配置落地代理后生效"_s, u"链式代理入口待配置"_s},
        {false, false, off, u"3 个节点"_s, QString()},
    };
    for (const auto& c : cases) {
        open(false, {u"n1"_s, u"n2"_s, u"n3"_s}, c.enabled, c.ready, c.effect);
        EXPECT_EQ(picker->subtitle(), c.subtitle);
        EXPECT_EQ(picker->chainNote(), c.note);
        picker.reset();
        end();
    }
    // An empty list still gets a count, 0, and not an empty subtitle.
    open(false, {});
    EXPECT_EQ(picker->subtitle(), u"0 个节点"_s);
}

TEST_F(NodePickerTest, RowsCarryNameLabelSelectionAndTheirOwnDelay)
{
    open(false, {u"🇭🇰 香港01"_s, u"n2"_s});
    EXPECT_EQ(picker->rowCount(), 2);
    // A plain index, not a persistent one. It is read again further down, after delays have been
    // stored, which works because a new delay changes a row's data and leaves the rows in place.
    const QModelIndex first = picker->index(0);
    EXPECT_EQ(first.data(NodePickerModel::NameRole).toString(), u"🇭🇰 香港01"_s);
    // The label drops the flag and puts a space between the place and its number, while NameRole
    // keeps the name as given.
    EXPECT_EQ(first.data(NodePickerModel::LabelRole).toString(), u"香港 01"_s);
    EXPECT_FALSE(first.data(NodePickerModel::SelectedRole).toBool());
    EXPECT_TRUE(picker->index(1).data(NodePickerModel::SelectedRole).toBool());

    QSignalSpy chosen(picker.get(), &NodePickerModel::chosen);
    // With two rows only 0 and 1 exist, so 7 and -1 are ignored and one signal is left. It carries
    // the full name, not the label.
    picker->choose(0);
    picker->choose(7);
    picker->choose(-1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), u"🇭🇰 香港01"_s);

    // A row's watch follows the stored delay at the group's test address,
    // divided by the service's multiplier.
    NodeDelayWatch watch;
    // A local of the case, so it is gone before TearDown destroys the picker it points to.
    watch.setPicker(picker.get());
    watch.setProxyName(u"n2"_s);
    // Nothing is stored for n2 yet, which reads as dashes and not as zero.
    EXPECT_EQ(watch.text(), u"--"_s);
    ProxiesAction& proxies = cells->notifier(proxiesActionProvider());
    // A stored 0 stands for a test under way, not for a delay of 0 ms.
    proxies.setDelay(Delay{u"n2"_s, u"https://t.example/204"_s, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.text() == u"检测中"_s; }, 180000));
    EXPECT_EQ(watch.tone(), u"testing"_s);
    // 500 divided by the multiplier 2 gives the 250 ms expected here.
    proxies.setDelay(Delay{u"n2"_s, u"https://t.example/204"_s, 500});
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.text() == u"250 ms"_s; }, 180000));
    EXPECT_EQ(watch.tone(), u"good"_s);
    // Another address is another delay.
    proxies.setDelay(Delay{u"n2"_s, u"https://other.example/"_s, 9999});
    QTest::qWait(20);
    EXPECT_EQ(watch.text(), u"250 ms"_s);

    // The rows read the same delay as their roles; stores made in one turn
    // of the event loop reach them as one change.
    const QModelIndex second = picker->index(1);
    EXPECT_EQ(second.data(NodePickerModel::DelayTextRole).toString(), u"250 ms"_s);
    EXPECT_EQ(second.data(NodePickerModel::DelayToneRole).toString(), u"good"_s);
    EXPECT_EQ(first.data(NodePickerModel::DelayTextRole).toString(), u"--"_s);
    EXPECT_EQ(first.data(NodePickerModel::DelayToneRole).toString(), u"neutral"_s);
    // Created after the earlier stores have been delivered, so it counts the two below alone.
    QSignalSpy rowsChanged(picker.get(), &QAbstractItemModel::dataChanged);
    proxies.setDelay(Delay{u"n2"_s, u"https://t.example/204"_s, 0});
    // The 0 stored just before is never announced by itself: one change arrives, and the row then
    // reads the last value. 20000 divided by 2 is 10000, which is shown as a timeout and not as a
    // number.
    proxies.setDelay(Delay{u"n2"_s, u"https://t.example/204"_s, 20000});
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowsChanged.size() == 1; }, 180000));
    // Time for a second change to arrive, if the two stores were announced separately.
    QTest::qWait(20);
    EXPECT_EQ(rowsChanged.size(), 1);
    EXPECT_EQ(second.data(NodePickerModel::DelayTextRole).toString(), u"超时"_s);
    EXPECT_EQ(second.data(NodePickerModel::DelayToneRole).toString(), u"timeout"_s);
}

namespace {

// The recovery dialog without a page around it: its refresh is a Pending, and its requests to be
// closed are counted.
class NodeRecoveryTest : public ::testing::Test {
protected:
    // Declared before the dialog, so it is destroyed after it; the dialog's refresh runs on this
    // object.
    Pending refresh;
    NodeRecoveryModel dialog;
    int closes = 0;
    void SetUp() override
    {
        dialog.setRefresh([this] { return refresh.run(); });
        QObject::connect(&dialog, &NodeRecoveryModel::closeRequested, [this] { ++closes; });
    }
};

} // namespace

// Two rounds on one dialog: a refresh that returns false leaves it open and ready for another try,
// and the next one, returning true, asks once to be closed.
TEST_F(NodeRecoveryTest, ClosesOnceOnSuccessAndStaysOpenOtherwise)
{
    dialog.refresh();
    EXPECT_TRUE(dialog.refreshing());
    dialog.refresh(); // a second tap while one runs
    refresh.result = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.refreshing(); }, 180000));
    EXPECT_EQ(refresh.calls, 1);
    EXPECT_EQ(closes, 0);

    // Without this the false of the first round would end the second run at once.
    refresh.result.reset();
    dialog.refresh();
    refresh.result = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.refreshing(); }, 180000));
    EXPECT_EQ(refresh.calls, 2);
    EXPECT_EQ(closes, 1);
}

TEST_F(NodeRecoveryTest, AnOutcomeAfterTheDialogWentAwayChangesNothing)
{
    dialog.refresh();
    dialog.setShown(false);
    refresh.result = true;
    // The wait is on the Pending, because refreshing() stays true once the dialog has gone and
    // would never end it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresh.running; }, 180000));
    QTest::qWait(20);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(dialog.refreshing()); // untouched
}

TEST_F(NodePickerTest, AnOversizedNodeNameIsCutBeforeItIsShown)
{
    // Nine characters 200,000 times over, 1.8 million in all, with markup in each piece, so that
    // cleaning the whole name would be costly.
    const QString huge = u"<b>香港</b>"_s.repeated(200'000);
    open(false, {huge, u"n2"_s});
    QElapsedTimer took;
    took.start();
    const QString label = picker->index(0).data(NodePickerModel::LabelRole).toString();
    // The time limit is there to show that the name is cut before the work on it, not after; the
    // length check alone would pass either way.
    EXPECT_LT(took.elapsed(), 1000);
    // The 20 leave room for what the label may gain after the cut, such as added spaces.
    EXPECT_LE(label.size(), maxShownNodeNameLength + 20);
    // The name itself is handed on whole: it is what the core knows.
    EXPECT_EQ(picker->index(0).data(NodePickerModel::NameRole).toString(), huge);
    EXPECT_LE(shownNodeLabel(huge).size(), maxShownNodeNameLength + 20);
}
