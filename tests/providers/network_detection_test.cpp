// The public-IP check state against the seven stand-in IP services (and, for
// answers that arrive out of order, a scripted check).
#include "common/debouncer.h"
#include "fakes/ip_services/fake_ip_services.h"
#include "network/cancel_token.h"
#include "network/request.h"
#include "providers/app_state_cells.h"
#include "providers/network_detection.h"
#include "providers/service_cells.h"

#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace tovra {
void PrintTo(const NetworkDetectionState& state, std::ostream* out) { *out << toString(state).toStdString(); }
} // namespace tovra

using namespace tovra;
using namespace std::chrono_literals;
using tovra::test::FakeIpServices;

namespace {

// Answers each check as scripted, whatever its token says: the cell alone
// must keep an older answer from showing.
class ScriptedRequest : public Request {
public:
    struct Answer {
        std::chrono::milliseconds after;
        std::optional<IpInfo> data;
    };
    QList<Answer> script;
    int calls = 0;

    QCoro::Task<Result<IpInfo>> checkIp(std::shared_ptr<CancelToken>) override
    {
        const Answer a = script.value(calls++);
        co_await QCoro::sleepFor(a.after);
        co_return Result<IpInfo>{a.data, ResultType::success, QString()};
    }
};

struct Shown {
    qint64 at; // ms since the fixture began
    NetworkDetectionState state;
};

class NetworkDetectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.start();
        // Answers that come a while after the request: every service has been
        // asked before the first answer stops the others.
        services.setAll({.delay = 300ms});
        request.setIpServices(services.table());
        make(&request);
    }

    void make(Request* r)
    {
        cells = std::make_unique<StateContainer>(QList<CellOverride>{CellOverride::value(initProvider(), true),
                                                                     CellOverride::value(requestClientProvider(), r)});
        cells->listen(networkDetectionProvider(), &owner, [this](const NetworkDetectionState& s) {
            shown.append(Shown{clock.elapsed(), s});
        });
    }

    NetworkDetection& detection() { return cells->notifier(networkDetectionProvider()); }
    NetworkDetectionState state() { return cells->read(networkDetectionProvider()); }
    // Waits until the check and its display have settled.
    bool settles()
    {
        return QTest::qWaitFor([this] { return !state().isLoading; }, 20000);
    }
    // Waits for the debounced start to have run (whether it checked or not).
    void debounced()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return !debouncer().isPending(FunctionTag::checkIp); }, 20000));
    }

    static NetworkDetectionState found(qsizetype service) { return {false, FakeIpServices::answerOf(service)}; }
    static constexpr NetworkDetectionState loading() { return {true, std::nullopt}; }

    QElapsedTimer clock;
    tovra::test::TrustTestCertificate trust;
    FakeIpServices services;
    Request request;
    QObject owner;
    QList<Shown> shown;
    std::unique_ptr<StateContainer> cells;
};

} // namespace

TEST_F(NetworkDetectionTest, StartsLoadingWithoutAnIpAndShowsTheAnswer)
{
    EXPECT_EQ(state(), loading());
    services.setAll({.silent = true});
    services.set(3, {});
    detection().startCheck();
    debounced();
    ASSERT_TRUE(settles());
    EXPECT_EQ(state(), found(3));
}

TEST_F(NetworkDetectionTest, TwoStartsCloseTogetherMakeOneCheck)
{
    // Both starts in one turn: a pause between them would be "close" only on
    // a machine quick enough to end it before the first start's wait does.
    detection().startCheck();
    const qint64 secondAt = clock.elapsed();
    detection().startCheck();
    ASSERT_TRUE(settles());
    EXPECT_TRUE(state().ipInfo.has_value());
    for (qsizetype i = 0; i < ipServiceCount; ++i) {
        EXPECT_EQ(services.requests(i), 1) << i;
    }
    // The first start waited for the second: nothing began before the
    // second's 300 ms had passed.
    EXPECT_EQ(shown.size(), 1); // loading was already shown from the start
    EXPECT_GE(shown.last().at, secondAt + 300);
}

TEST_F(NetworkDetectionTest, ANewerCheckStopsTheOlderOne)
{
    services.setAll({.silent = true});
    detection().startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return services.totalRequests() == ipServiceCount; }, 20000));
    services.set(6, {.delay = 300ms});
    detection().startCheck();
    debounced();
    ASSERT_TRUE(settles());
    EXPECT_EQ(state(), found(6));
    EXPECT_EQ(services.totalRequests(), 2 * ipServiceCount);
    // The older check's requests were stopped, not left to their limit.
    EXPECT_TRUE(QTest::qWaitFor([this] { return services.openConnections() == 0; }, 20000));
}

TEST_F(NetworkDetectionTest, ANewerCheckDropsTheOlderAnswer)
{
    ScriptedRequest scripted;
    const IpInfo older{u"198.51.100.1"_s, u"AA"_s};
    const IpInfo newer{u"198.51.100.2"_s, u"BB"_s};
    scripted.script = {{800ms, older}, {50ms, newer}};
    make(&scripted);
    detection().startCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.calls == 1; }, 20000));
    detection().startCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().ipInfo == newer; }, 20000));
    // The older answer arrives after the newer one and is not shown.
    QTest::qWait(1000);
    EXPECT_EQ(state(), (NetworkDetectionState{false, newer}));
    for (const Shown& s : shown)
        EXPECT_NE(s.state.ipInfo, older);
}

TEST_F(NetworkDetectionTest, NoResultShowsFinishedOnlyTwoSecondsLater)
{
    services.setAll({.status = 500});
    // Shown as found first, so that the new check's loading state is seen.
    cells->set(networkDetectionProvider(), found(0));
    detection().startCheck();
    debounced();
    ASSERT_TRUE(settles());
    EXPECT_EQ(state(), (NetworkDetectionState{false, std::nullopt}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].state, loading());
    // The seven failures come back within a few milliseconds of the start.
    EXPECT_GE(shown[2].at - shown[1].at, NetworkDetection::timeoutDisplayDelay.count());
    EXPECT_LT(shown[2].at - shown[1].at, NetworkDetection::timeoutDisplayDelay.count() + 1000);
}

TEST_F(NetworkDetectionTest, WhileStoppedAFoundIpIsKeptUntilAConnect)
{
    detection().startCheck();
    ASSERT_TRUE(settles());
    ASSERT_TRUE(state().ipInfo.has_value());
    EXPECT_EQ(services.totalRequests(), ipServiceCount);

    // Stopped as before, with an IP shown: nothing is asked.
    const qsizetype shownBefore = shown.size();
    detection().startCheck();
    debounced();
    EXPECT_EQ(services.totalRequests(), ipServiceCount);
    EXPECT_EQ(shown.size(), shownBefore);

    // Connected: the exit may have changed.
    cells->set(runTimeProvider(), 1000);
    detection().startCheck();
    debounced();
    EXPECT_EQ(state(), loading());
    ASSERT_TRUE(settles());
    EXPECT_EQ(services.totalRequests(), 2 * ipServiceCount);

    // Stopped again after a started check: asked once, then kept.
    cells->set(runTimeProvider(), std::nullopt);
    for (int round = 0; round < 2; ++round) {
        detection().startCheck();
        debounced();
        ASSERT_TRUE(settles());
    }
    EXPECT_EQ(services.totalRequests(), 3 * ipServiceCount);
}

TEST_F(NetworkDetectionTest, WhileStoppedWithoutAnIpItChecksAgain)
{
    services.setAll({.status = 503});
    for (int round = 1; round <= 2; ++round) {
        detection().startCheck();
        debounced();
        EXPECT_TRUE(QTest::qWaitFor([&] { return services.totalRequests() == round * ipServiceCount; }, 20000));
    }
}

TEST_F(NetworkDetectionTest, NothingBeforeStartUpHasFinished)
{
    cells->set(initProvider(), false);
    detection().startCheck();
    debounced();
    EXPECT_EQ(services.totalRequests(), 0);
    EXPECT_EQ(state(), loading());
}

// The cell goes (with its container) while a check is in flight: the check
// is called off and its end touches nothing.
TEST_F(NetworkDetectionTest, GoingAwayCallsOffTheCheckInFlight)
{
    services.setAll({.silent = true});
    detection().startCheck();
    ASSERT_TRUE(QTest::qWaitFor([this] { return services.totalRequests() == ipServiceCount; }, 20000));
    cells.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return services.openConnections() == 0; }, 20000));

    // A debounced start whose cell went before it ran does nothing.
    make(&request);
    detection().startCheck();
    cells.reset();
    QTest::qWait(400);
    EXPECT_EQ(services.totalRequests(), ipServiceCount);
}
