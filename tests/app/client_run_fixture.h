#pragma once
// One run of the client in this process over a home of its own: the
// environment set before anything asks for a path, the process-wide paths
// over that home when a case wants them, a session stored as an older
// version kept it, and the run ended with its stand-in core.
#include "client_home.h"
#include "client_run.h"
#include "common/app_path.h"
#include "core/core_controller.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "providers/service_cells.h"
#include "providers/state_container.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace tovra::test {

class ClientRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_FALSE(ClientHome::binDir().isEmpty());
        home.applyHere();
        QDir().mkpath(home.path(QStringLiteral("cache/tovra/tmp")));
        ClientRun::prepareApplication();
    }
    void TearDown() override
    {
        // The stand-in core is the run's child: it goes with the run.
        if (run && run->cells())
            runTask(run->cells()->read(coreControllerProvider())->destroy());
        run.reset();
    }

    // The process-wide paths over the test's home, with the stand-in core
    // beside the client's executable as an installation has it.
    void usePaths()
    {
        paths = std::make_unique<ScopedAppPath>(
            AppPath(home.home(), home.path(QStringLiteral("cache/tovra/tmp")), ClientHome::binDir()));
    }

    // A session an older version stored in the clear, valid for an hour, as
    // "a@b.c"; the shell shows it at once, without the gateway.
    void storeSession()
    {
        const QJsonObject session{
            {QStringLiteral("tovra_session_access_token"), QStringLiteral("plain-token")},
            {QStringLiteral("tovra_session_expires_at"), double(QDateTime::currentSecsSinceEpoch() + 3600)},
            {QStringLiteral("tovra_session_user_id"), QStringLiteral("u-1")},
            {QStringLiteral("tovra_session_email"), QStringLiteral("a@b.c")},
        };
        home.write(home.homeFile(QStringLiteral("shared_preferences.json")), QJsonDocument(session).toJson());
    }

    // A run of this process's application.
    void makeRun() { run = std::make_unique<ClientRun>(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // A run over the process-wide paths, signed in: the frame shows at
    // once, without the gateway, and the shell has read its session.
    void startSignedIn()
    {
        usePaths();
        storeSession();
        makeRun();
        ASSERT_EQ(run->start({}), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return run->isAttached(); }, std::chrono::seconds(30)));
        auto* shell = run->window()->findChild<QQuickItem*>(QStringLiteral("TovraShell"));
        ASSERT_TRUE(shell);
        shellState = shell->property("shellState").value<pages::account::TovraShellState*>();
        ASSERT_TRUE(shellState);
        ASSERT_TRUE(waitUntil([&] { return !shellState->booting() && shellState->session()->current(); },
                              std::chrono::seconds(20)));
    }

    ClientHome home;
    std::unique_ptr<ScopedAppPath> paths;
    std::unique_ptr<ClientRun> run;
    pages::account::TovraShellState* shellState = nullptr; // after startSignedIn()
};

} // namespace tovra::test
