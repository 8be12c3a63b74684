#pragma once
// What the tests with the real helper service share: the stand-in service
// tools keep their services in a folder of the test's own, the helper
// service is stopped and removed after each test, and the waits for it are
// those of a loaded machine.
#include "helper/windows.h"
#include "platform/process/system_process.h"
#include "support/run_task.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace tovra::test {

class HelperServiceSandbox {
public:
    // A loaded machine takes many seconds to start the helper and its core:
    // the helper's answers are waited for long, and the service control
    // polls often and gives up late.
    static constexpr std::chrono::seconds helperWait{15};
    static constexpr quint16 helperPort = 47890;
    static WindowsLimits limits()
    {
        using namespace std::chrono_literals;
        WindowsLimits l;
        l.query = 30s;
        l.control = 60s;
        l.installPoll = 200ms;
        l.installPolls = 450;
        l.controlPoll = 200ms;
        l.controlPolls = 300;
        return l;
    }

    // The service tools use this sandbox's folder; elevation is left to the
    // stand-in's default until a test sets it.
    void enter()
    {
        ASSERT_TRUE(scm_.isValid());
        // The helper's bind failing shows only as a service that never
        // answers, after the install's polls: say it at once instead.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, helperPort))
            << "127.0.0.1:" << helperPort << " is taken (" << probe.errorString().toStdString()
            << "): the helper service cannot listen there";
        probe.close();
        qputenv("TOVRA_SCM_DIR", scm_.path().toUtf8());
        qunsetenv("TOVRA_ELEVATION");
    }
    // Stops and removes the helper service, installed or not.
    static void leave()
    {
        using namespace std::chrono_literals;
        const QString name = QStringLiteral("tovraHelperService");
        runTask(platform::SystemProcess::run(QStringLiteral("sc"), {QStringLiteral("stop"), name}, 60s));
        runTask(platform::SystemProcess::run(QStringLiteral("sc"), {QStringLiteral("delete"), name}, 60s));
    }

private:
    QTemporaryDir scm_;
};

} // namespace tovra::test
