// A core service on a private pipe name with the stand-in core from the
// build folder, no helper service and shortened limits.
#pragma once

#include "common/app_path.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "support/quor_test_peer.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::test {

// Counts the events it is handed.
struct EventRecorder : CoreEventListener {
    QList<Log> logs;
    QList<Delay> delays;
    QList<TrackerInfo> requests;
    QStringList loaded;
    QStringList crashes;
    void onLog(const Log& l) override { logs.append(l); }
    void onDelay(const Delay& d) override { delays.append(d); }
    void onRequest(const TrackerInfo& t) override { requests.append(t); }
    void onLoaded(const QString& name) override { loaded.append(name); }
    void onCrash(const QString& message) override { crashes.append(message); }
};

class CoreFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useBuiltBridge();
        if (!quorLib().isInitialized())
            runTask(quorLib().init());
    }

    void SetUp() override
    {
        qunsetenv("TOVRA_FAKE_CORE_SCENARIO");
        qunsetenv("TOVRA_FAKE_CORE_EVENTS");
        qunsetenv("TOVRA_FAKE_CORE_ANSWERS_FILE");
        qputenv("TOVRA_FAKE_CORE_RECORD", recordPath().toUtf8());
        coreEventManager().addListener(&events);
    }
    void TearDown() override
    {
        coreEventManager().removeListener(&events);
        if (service) {
            runTask(service->destroy());
            service.reset();
        }
    }

    static QString binDir() { return qEnvironmentVariable("TOVRA_BIN_DIR"); }
    QString recordPath() const { return home.filePath(u"requests.log"_qs); }
    QStringList recordedRequests() const
    {
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The stand-in core may be writing a line as we read: only lines it
        // has ended count.
        QByteArray all = f.readAll();
        all.truncate(all.lastIndexOf('\n') + 1);
        return QString::fromUtf8(all).split(u'\n', Qt::SkipEmptyParts);
    }

    // The service, its server listening; `helperBase` names a helper service
    // (a dead port by default) that takes `helperToken`.
    CoreService& makeService(CoreServiceLimits limits = shortLimits(), QUrl helperBase = {},
                             QString helperToken = QString(64, u'0'))
    {
        helper =
            std::make_unique<HelperClient>(helperToken, helperBase.isEmpty() ? deadHelper() : helperBase, helperLimit);
        static int counter = 0;
        const QString name = !pipeName.isEmpty()
                                 ? pipeName
                                 : u"\\\\.\\pipe\\tovraCore_"_qs + QString::number(QCoreApplication::applicationPid())
                                       + u"x"_qs + QString::number(++counter);
        service = std::make_unique<CoreService>(name, *helper, limits);
        runTask(service->ready());
        return *service;
    }
    static CoreServiceLimits shortLimits()
    {
        CoreServiceLimits l;
        l.gate = std::chrono::milliseconds(500);
        l.connect = std::chrono::seconds(5);
        l.shutdownWait = std::chrono::seconds(2);
        return l;
    }
    static QUrl deadHelper() { return QUrl(u"http://127.0.0.1:9"_qs); }

    // The pipe's name; a private one when empty (a helper service takes only
    // the client's own).
    QString pipeName;
    // Each call to the helper service; a real one on a loaded machine needs
    // far more.
    std::chrono::milliseconds helperLimit{500};
    QTemporaryDir home;
    ScopedAppPath paths{AppPath(home.path(), home.path(), binDir())};
    std::unique_ptr<HelperClient> helper;
    std::unique_ptr<CoreService> service;
    EventRecorder events;
};

} // namespace tovra::test
