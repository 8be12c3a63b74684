// The whole client in this process with a subscription of real size (5,000
// proxies, 200 groups, 50,000 rules): signed in against the stand-in gateway
// (its demo program, serving the configuration from a file) and the stand-in
// core (answering from a file as a core with that configuration would), it
// must stay up and show its groups. The run also prints what it costs: the
// resident memory once the groups show, beside a run that stays signed out,
// and the longest time the UI thread did not turn its event loop.
#include "client_home.h"

#include "client_run.h"

#include "common/app_path.h"
#include "common/yaml.h"
#include "core/core_controller.h"
#include "demo_data.h"
#include "providers/app_state_cells.h"
#include "providers/derived_cells.h"
#include "providers/service_cells.h"
#include "providers/state_container.h"
#include "support/large_profile.h"
#include "support/quick_items.h"
#include "support/resident_memory.h"
#include "support/run_task.h"
#include "support/ui_stall_probe.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tovra {
namespace {

using bench_profile::document;

using test::residentMiB;

class BigSubscriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef TOVRA_DEMO_GATEWAY_PORT
        GTEST_SKIP() << "needs the demo build, whose client asks the stand-in gateway";
#else
        ASSERT_TRUE(home.isValid());
        home.applyHere();
        QDir().mkpath(home.path(u"cache/tovra/tmp"_s));
        ClientRun::prepareApplication();
        paths = std::make_unique<ScopedAppPath>(
            AppPath(home.home(), home.path(u"cache/tovra/tmp"_s), test::ClientHome::binDir()));

        const Json& doc = document();
        const QString configuration = home.path(u"subscription.yaml"_s);
        home.write(configuration, QByteArray::fromStdString(yaml().encode(doc)));
        const QString answers = home.path(u"core-answers.json"_s);
        home.write(answers, fake::standInCoreAnswers(QByteArray::fromStdString(doc.dump())));
        // The core is the run's child and takes its answers from there.
        qputenv("TOVRA_FAKE_CORE_ANSWERS_FILE", answers.toUtf8());

        QProcessEnvironment env = home.environment();
        env.insert(u"TOVRA_FAKE_GATEWAY_CONFIGURATION_FILE"_s, configuration);
        gateway.setProcessEnvironment(env);
        gateway.start(test::ClientHome::binDir() + u"/tovraFakeGateway"_s,
                      {QString::number(TOVRA_DEMO_GATEWAY_PORT), u"1"_s});
        ASSERT_TRUE(gateway.waitForStarted(5000));
        QByteArray said;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                said += gateway.readAllStandardOutput();
                return said.contains("gateway-1 https://") || gateway.state() == QProcess::NotRunning;
            },
            10s));
        const QByteArray error = gateway.readAllStandardError();
        if (error.contains("cannot listen"))
            GTEST_SKIP() << "another program has the demo gateway's port: " << error.toStdString();
        ASSERT_TRUE(said.contains("gateway-1 https://"))
            << "the stand-in gateway did not start: " << error.toStdString();
#endif
    }
    void TearDown() override
    {
        if (run && run->cells())
            test::runTask(run->cells()->read(coreControllerProvider())->destroy());
        run.reset();
        qunsetenv("TOVRA_FAKE_CORE_ANSWERS_FILE");
        if (gateway.state() != QProcess::NotRunning) {
            gateway.terminate();
            if (!gateway.waitForFinished(5000))
                gateway.kill();
            gateway.waitForFinished(2000);
        }
    }

    void startAttached()
    {
        run = std::make_unique<ClientRun>(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ASSERT_EQ(run->start({}), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return run->isAttached(); }, 60s));
        auto* shell = run->window()->findChild<QQuickItem*>(u"TovraShell"_s);
        ASSERT_NE(shell, nullptr);
        shellState = shell->property("shellState").value<QObject*>();
        ASSERT_NE(shellState, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return !shellState->property("booting").toBool(); }, 30s));
    }

    // The groups of the current profile, as the pages read them.
    QList<Group> groups() const { return run->cells()->read(currentGroupsStateProvider()).value; }

    static void report(const char* what, double value, const char* unit)
    {
        std::printf("[ figures  ] %s: %.1f %s\n", what, value, unit);
        std::fflush(stdout);
        ::testing::Test::RecordProperty(what, QString::number(value, 'f', 1).toStdString());
    }

    test::ClientHome home;
    std::unique_ptr<ScopedAppPath> paths;
    std::unique_ptr<ClientRun> run;
    QProcess gateway;
    QObject* shellState = nullptr;
};

TEST_F(BigSubscriptionTest, SignedInTheClientStaysUpAndShowsItsGroups)
{
    startAttached();
    ASSERT_FALSE(shellState->property("session").value<QObject*>()->property("signedIn").toBool());
    test::UiStallProbe probe;
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(QMetaObject::invokeMethod(shellState->property("session").value<QObject*>(), "handleLogin",
                                          Q_ARG(QString, u"demo@tovra.test"_s), Q_ARG(QString, u"demo1234"_s)));
    ASSERT_TRUE(test::waitUntil(
        [&] { return shellState->property("session").value<QObject*>()->property("signedIn").toBool(); }, 30s));

    // Every group the core reports, the first with all 5,000 proxies.
    const std::string first = document()["proxy-groups"][0]["name"];
    ASSERT_TRUE(test::waitUntil([&] { return groups().size() >= 200; }, 60s));
    const double shownAfter = double(since.elapsed()) / 1000.0;
    const QList<Group> shown = groups();
    auto it = std::find_if(shown.begin(), shown.end(),
                           [&](const Group& g) { return g.name == QString::fromStdString(first); });
    ASSERT_NE(it, shown.end());
    EXPECT_EQ(it->all.size(), 5000);
    report("groups shown after (s)", shownAfter, "s");
    report("resident memory, groups shown", residentMiB(), "MiB");

    // Still up and showing them 30 s after signing in.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(std::max<qint64>(0, 30'000 - since.elapsed())));
    EXPECT_GE(groups().size(), 200);
    report("resident memory, 30 s after sign-in", residentMiB(), "MiB");
    report("longest UI-thread stall from sign-in", double(probe.longestMs()), "ms");
}

TEST_F(BigSubscriptionTest, SignedOutTheClientCostsThis)
{
    // The figures to set the signed-in ones beside, measured the same way.
    startAttached();
    test::UiStallProbe probe;
    test::waitUntil([] { return false; }, 30s);
    EXPECT_FALSE(shellState->property("session").value<QObject*>()->property("signedIn").toBool());
    report("resident memory, signed out after 30 s", residentMiB(), "MiB");
    report("longest UI-thread stall, signed out", double(probe.longestMs()), "ms");
}

} // namespace
} // namespace tovra
