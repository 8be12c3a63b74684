#pragma once
// The connect road as start-up wires it: the stand-in core over the bridge
// (started by the case, or by the road itself), a temporary database, two
// profiles (1 from a file, 5 the runtime profile), a recording message
// queue and a cue file through which the case makes the core push events.
#include "actions/app_container.h"
#include "actions/setup_action.h"
#include "core/core_fixture.h"
#include "database/database.h"
#include "preferences/preferences.h"
#include "profile_config/tovra_runtime_config.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"

#include <QFile>
#include <QTest>

namespace tovra::test {

inline Profile profile(qint64 id, const QString& label)
{
    Profile p;
    p.id = id;
    p.label = label;
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return p;
}

inline const QString resyncText = u"节点配置需要重新同步，请刷新节点或重新登录"_s;

class SetupActionTest : public CoreFixture {
protected:
    // `startCore` false leaves starting the core to the road.
    void make(std::optional<qint64> current, bool startCore = true, Config config = {}, QList<CellOverride> extra = {})
    {
        qputenv("TOVRA_FAKE_CORE_CUE", cuePath().toUtf8());
        controller =
            std::make_unique<CoreController>(makeService(serviceLimits, helperBase, helperTokenText), requestLimits);
        if (startCore)
            runTask(controller->preload());
        config.currentProfileId = current;
        config.patchClashConfig.mixedPort = 7899;
        extra.append({CellOverride::value(preferencesProvider(), &noPreferences),
                      CellOverride::value(coreControllerProvider(), controller.get()),
                      CellOverride::value(databaseProvider(), db.get()),
                      CellOverride::value(frameHookProvider(), static_cast<platform::FrameHook*>(&frames)),
                      CellOverride::value(profilesProvider(), storedProfiles)});
        cells = createStateContainer(AppState{}, config, extra);
        globalState().setContainer(cells.get());
        globalState().setStatusQueue(&queue);
        globalState().lastConfigMd5.reset();
        globalState().startupPending = true;
    }
    // Ends the run's core and cells, so that a case can start another.
    void end()
    {
        globalState().setStatusQueue(nullptr);
        globalState().setContainer(nullptr);
        cells.reset();
        if (service) {
            runTask(service->destroy());
            service.reset();
        }
        controller.reset();
        QFile::remove(recordPath());
        QFile::remove(cuePath());
        queue.shown.clear();
    }
    void TearDown() override
    {
        end();
        qunsetenv("TOVRA_FAKE_CORE_SETUP");
        qunsetenv("TOVRA_FAKE_CORE_ANSWERS");
        qunsetenv("TOVRA_FAKE_CORE_DELAYS");
        qunsetenv("TOVRA_FAKE_CORE_EMPTY_PROXIES");
        qunsetenv("TOVRA_FAKE_CORE_CUE");
        tovraRuntimeConfig().clearTovraRuntimeConfig();
        globalState().lastConfigMd5.reset();
        globalState().startupPending = true;
        CoreFixture::TearDown();
    }

    void apply(bool force, bool silence = false, SetupAction::Preload preload = {})
    {
        runTask(cells->notifier(setupActionProvider()).applyProfile(force, silence, std::move(preload)));
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto& line : recordedRequests())
            out.append(QString::fromStdString(Json::parse(line.toStdString())["method"].get<std::string>()));
        return out;
    }
    // The data of each request of the method, in order.
    QList<Json> sent(const char* method) const
    {
        QList<Json> out;
        for (const auto& line : recordedRequests()) {
            const Json request = Json::parse(line.toStdString());
            if (request["method"] == method)
                out.append(request["data"].is_string() ? Json::parse(request["data"].get<std::string>(), nullptr, false)
                                                       : request["data"]);
        }
        return out;
    }
    // The configuration texts sent with "setupConfig", in order.
    QStringList sentConfigs() const
    {
        QStringList out;
        for (const auto& line : recordedRequests()) {
            const Json request = Json::parse(line.toStdString());
            if (request["method"] == "setupConfig")
                out.append(QString::fromStdString(
                    Json::parse(request["data"].get<std::string>())["config"].get<std::string>()));
        }
        return out;
    }
    qint64 checkIpNum() const { return cells->read(checkIpNumProvider()); }
    QString configFile() const { return home.filePath(u"config.yaml"_s); }
    QString cuePath() const { return home.filePath(u"cue.jsonl"_s); }
    // Makes the stand-in core do something now: push an event or raise a
    // signal.
    void cue(const Json& line) const
    {
        QFile f(cuePath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray::fromStdString(line.dump() + "\n"));
    }

    // The profiles stored when the road is made.
    QList<Profile> storedProfiles{profile(1, u"Work"_s), profile(5, u"tovra(2)"_s)};
    // The core link's limits and its helper service (none by default).
    CoreServiceLimits serviceLimits = shortLimits();
    CoreRequestLimits requestLimits;
    QUrl helperBase;
    QString helperTokenText = QString(64, u'0');
    FakeProtectedStorage secrets;
    Preferences noPreferences{nullptr, secrets};
    QTemporaryDir dbDir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dbDir.filePath(u"database.sqlite"_s));
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
    FakeStatusQueue queue;
    FakeFrameHook frames;
};

} // namespace tovra::test
