#pragma once
// What a benchmark needs to talk to the stand-in core over the bridge: the
// bridge library and the stand-in from the build's bin folder, a scratch home
// for the sockets and files, and a helper client that never answers (the core
// starts as our own child).
#include "common/app_path.h"
#include "helper/helper_client.h"
#include "quor_api/quor_lib.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

namespace tovra::bench {

inline QString buildBinDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).canonicalPath();
}

struct StandInCoreEnv {
    StandInCoreEnv() : paths(prepare(home)) { loadBridge(); }

    QTemporaryDir home;
    ScopedAppPath paths;
    HelperClient helper{QString(), QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(200)};

private:
    static AppPath prepare(const QTemporaryDir& home)
    {
        const QString bin = buildBinDir();
        qputenv("TOVRA_QUOR_API_DIR", bin.toUtf8());
        qputenv("TOVRA_IPC_DIR", home.path().toUtf8());
        AppPath paths(home.path(), home.path(), bin);
        return paths;
    }

    // The bridge library loads once per process.
    static void loadBridge()
    {
        if (!quorLib().isInitialized())
            tovra::test::runTask([]() -> QCoro::Task<bool> {
                co_await quorLib().init();
                co_return true;
            }());
    }
};

} // namespace tovra::bench
