#include "actions/app_container.h"
#include "actions/profiles_action.h"
#include "common/file_ext.h"
#include "core/core_fixture.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "preferences/preferences.h"
#include "profiles/profile_file.h"
#include "providers/app_state_cells.h"
#include "providers/database_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/settings_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"
#include "support/loopback_http_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTest>

using namespace tovra;
using namespace tovra::test;

namespace {

using namespace std::chrono_literals;

const QDateTime lastUpdate = QDateTime::fromMSecsSinceEpoch(1700000000000);
constexpr std::chrono::microseconds hour = 1h;

QDateTime fakeNow;
QDateTime fakeClock() { return fakeNow; }

const QByteArray goodProfile = "mixed-port: 7890\nproxies: []\n";
// What the stand-in core says of a document that names nothing to proxy
// through, such as a subscription's error answer.
const QString refused = u"configuration error: no proxies and no proxy providers"_s;

// The profiles action as start-up wires it: a temporary database behind the
// profiles cell, the stand-in core for the re-apply, a loopback server for
// the downloads and a clock the test sets.
class ProfilesActionTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        AppLocalizations::load(Locale{u"en"_s, {}, QString()});
        controller = std::make_unique<CoreController>(makeService());
        runTask(controller->preload());
        fakeNow = lastUpdate;
        server.answer("/good", LoopbackHttpServer::Answer{200, goodProfile});
    }
    void make(QList<Profile> stored, std::optional<qint64> current)
    {
        Config config;
        config.currentProfileId = current;
        cells = createStateContainer(AppState{}, config,
                                     {CellOverride::value(preferencesProvider(), &noPreferences),
                                      CellOverride::value(coreControllerProvider(), controller.get()),
                                      CellOverride::value(databaseProvider(), db.get()),
                                      CellOverride::value(wallClockProvider(), &fakeClock),
                                      CellOverride::value(logsProvider(), FixedList<Log>(1000))});
        globalState().setContainer(cells.get());
        globalState().markAttached();
        globalState().setStatusQueue(&queue);
        globalState().setDialogPresenter(&dialogs);
        globalState().setNavigator(&navigator);
        globalState().lastConfigMd5.reset();
        // A stored profile goes first: stored from the last, the list keeps
        // the given order. The database's read-backs settle before the case.
        for (auto it = stored.crbegin(); it != stored.crend(); ++it)
            runTask(cells->notifier(profilesProvider()).put(*it));
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_EQ(cells->read(profilesProvider()), stored);
    }
    // Waits until the cell shows what the database holds once the writes
    // made so far have ended: a read-back still to come brings the same.
    void settle()
    {
        const QList<Profile> held = runTask(db->profilesDao().query().get());
        ASSERT_TRUE(test::waitUntil([&] { return cells->read(profilesProvider()) == held; }));
    }
    void TearDown() override
    {
        globalState().setNavigator(nullptr);
        globalState().setDialogPresenter(nullptr);
        globalState().setStatusQueue(nullptr);
        globalState().setContainer(nullptr);
        cells.reset();
        globalState().lastConfigMd5.reset();
        CoreFixture::TearDown();
    }

    ProfilesAction& action() { return cells->notifier(profilesActionProvider()); }
    Profile profile(qint64 id, const char* path, std::optional<QDateTime> last = lastUpdate) const
    {
        Profile p;
        p.id = id;
        p.label = u"p"_s + QString::number(id);
        p.url = server.url(QString::fromLatin1(path));
        p.lastUpdateDate = last;
        p.autoUpdateDuration = hour;
        return p;
    }
    std::optional<Profile> stored(qint64 id) { return ProfilesExt::getProfile(cells->read(profilesProvider()), id); }
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            out.append(r.path);
        return out;
    }
    QList<Log> logs() const { return cells->read(logsProvider()).list(); }
    QStringList warnings() const
    {
        QStringList out;
        for (const Log& l : logs())
            if (l.logLevel == LogLevel::warning)
                out.append(l.payload);
        return out;
    }
    // Requests of the method the core received; every set-up reads the
    // profile with "getConfig", also one that then finds nothing new to send.
    int sent(const char* method) const
    {
        int n = 0;
        for (const auto& line : recordedRequests())
            n += Json::parse(line.toStdString())["method"] == method;
        return n;
    }

    LoopbackHttpServer server;
    FakeProtectedStorage secrets;
    Preferences noPreferences{nullptr, secrets};
    QTemporaryDir dbDir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dbDir.filePath(u"database.sqlite"_s));
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<StateContainer> cells;
    FakeStatusQueue queue;
    FakeDialogPresenter dialogs;
    FakeNavigator navigator;
};

} // namespace

TEST(ProfilesActionDue, TheIntervalMustLieStrictlyBehind)
{
    using std::chrono::microseconds;
    const qint64 maxUs = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 nowMs;
        microseconds interval;
        bool due;
    };
    const Case cases[] = {
        {3600000, hour, false},
        {3600001, hour, true},
        {3599999, hour, false},
        {0, microseconds(0), false},
        {1, microseconds(999), true},
        {1, microseconds(1000), false},
        {-5, microseconds(-6000), true}, // a negative interval read from a damaged row
        {std::numeric_limits<qint64>::max() / 2, microseconds(maxUs), true},
        {1, microseconds(maxUs), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfilesAction::isDue(QDateTime::fromMSecsSinceEpoch(0), c.interval,
                                        QDateTime::fromMSecsSinceEpoch(c.nowMs)),
                  c.due)
            << c.nowMs << " " << c.interval.count();
    }
}

TEST_F(ProfilesActionTest, AutoUpdateTakesOnlyProfilesWhoseIntervalHasRunOut)
{
    Profile runtime = profile(5, "/runtime");
    runtime.label = u"tovra"_s;
    Profile off = profile(6, "/off", std::nullopt);
    off.autoUpdate = false;
    Profile noUrl = profile(7, "/", std::nullopt);
    noUrl.url.clear();
    make({profile(1, "/good"), profile(2, "/good", std::nullopt), runtime, off, noUrl}, std::nullopt);

    // Exactly at last update + interval: only the never downloaded one.
    fakeNow = lastUpdate.addMSecs(3600000);
    runTask(action().autoUpdateProfiles());
    EXPECT_EQ(paths(), QList<QByteArray>{"/good"});
    EXPECT_EQ(stored(1)->lastUpdateDate, lastUpdate);
    ASSERT_TRUE(stored(2)->lastUpdateDate);
    EXPECT_GT(*stored(2)->lastUpdateDate, lastUpdate);

    // One millisecond later profile 1 is due too; profile 2 now is not.
    fakeNow = lastUpdate.addMSecs(3600001);
    runTask(action().autoUpdateProfiles());
    EXPECT_EQ(paths().size(), 2);
    EXPECT_GT(*stored(1)->lastUpdateDate, lastUpdate);
    QFile file(appPath().getProfilePath(u"1"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), goodProfile);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(stored(5)->url, runtime.url); // skipped, not even cleared
}

TEST_F(ProfilesActionTest, AFailingProfileLeavesOneWarningWithoutItsQueryAndTheNextIsTried)
{
    Profile failing = profile(1, "/gone", std::nullopt);
    failing.url += u"?token=s3cret"_s;
    make({failing, profile(2, "/good", std::nullopt)}, std::nullopt);
    auto flag = isUpdatingProvider()(u"profile_1"_s);
    const auto watch = cells->hold(flag);
    cells->set(flag, true);

    runTask(action().autoUpdateProfiles());
    EXPECT_EQ(paths(), (QList<QByteArray>{"/gone", "/good"}));
    EXPECT_EQ(warnings().size(), 1);
    for (const Log& l : logs())
        EXPECT_FALSE(l.payload.contains(u"s3cret"_s)) << l.payload.toStdString();
    EXPECT_EQ(stored(1), failing);
    EXPECT_TRUE(stored(2)->lastUpdateDate);
    EXPECT_FALSE(cells->read(flag)); // dropped although the update failed
}

TEST_F(ProfilesActionTest, UpdatingTheRuntimeProfileClearsItsAddressAndAutoUpdate)
{
    Profile runtime = profile(5, "/runtime");
    runtime.label = u"tovra(2)"_s;
    make({runtime}, 5);
    runTask(action().updateProfile(runtime));
    EXPECT_TRUE(server.requests().isEmpty());
    Profile expected = runtime;
    expected.url.clear();
    expected.autoUpdate = false;
    EXPECT_EQ(stored(5), expected);
    QTest::qWait(700);
    EXPECT_EQ(sent("getConfig"), 0); // nothing applied either
}

TEST_F(ProfilesActionTest, UpdatesOfTheCurrentProfileWithin600MsApplyItOnce)
{
    make({profile(1, "/good"), profile(2, "/good")}, 1);
    for (int i = 0; i < 3; ++i)
        runTask(action().updateProfile(*stored(1)));
    EXPECT_EQ(sent("getConfig"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent("setupConfig") == 1; }, 20000));
    QTest::qWait(800);
    EXPECT_EQ(sent("getConfig"), 1);
    EXPECT_EQ(sent("setupConfig"), 1);

    // Another profile than the current one is not applied.
    runTask(action().updateProfile(*stored(2)));
    QTest::qWait(800);
    EXPECT_EQ(sent("getConfig"), 1);
    EXPECT_EQ(server.requests().size(), 4);
}

TEST_F(ProfilesActionTest, AddingFromAnAddressStoresTheProfileAndMakesItCurrentWhenNoneIs)
{
    make({}, std::nullopt);
    navigator.depth = 3;
    runTask(action().addProfileFormURL(server.url(u"/good"_s)));
    EXPECT_EQ(navigator.pops, 1);
    EXPECT_EQ(cells->read(currentPageLabelProvider()), PageLabel::profiles);
    const QList<Profile> profiles = cells->read(profilesProvider());
    ASSERT_EQ(profiles.size(), 1);
    const Profile added = profiles[0];
    EXPECT_EQ(added.url, server.url(u"/good"_s));
    EXPECT_EQ(added.label, QString::number(added.id)); // no file name in the answer
    EXPECT_TRUE(added.autoUpdate);
    EXPECT_EQ(added.autoUpdateDuration, std::chrono::microseconds(86400s));
    EXPECT_EQ(cells->read(currentProfileIdProvider()), added.id);

    // A second one is stored, the current one stays.
    runTask(action().addProfileFormURL(server.url(u"/good"_s)));
    // The list shows the second at once; the first write's read-back may land
    // after that and show one, until the second's read-back follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cells->read(profilesProvider()).size() == 2; }, 5000));
    EXPECT_EQ(cells->read(currentProfileIdProvider()), added.id);
    EXPECT_EQ(navigator.pops, 1); // already on the first page
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ProfilesActionTest, AnAddressThatAnswers404ShowsADialogAndStoresNothing)
{
    make({}, std::nullopt);
    runTask(action().addProfileFormURL(server.url(u"/missing?token=s3cret"_s)));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, u"Add Profile"_s);
    EXPECT_TRUE(cells->read(profilesProvider()).isEmpty());
    EXPECT_EQ(cells->read(currentProfileIdProvider()), std::nullopt);
    EXPECT_EQ(warnings().size(), 1);
    EXPECT_FALSE(warnings()[0].contains(u"s3cret"_s));
}

// A subscription that answers with an error text in place of a configuration
// is a YAML mapping too: only the core can tell it is no configuration. Its
// verdict keeps the working file and the date of its download, and reaches
// the user by whichever way the download came.
TEST_F(ProfilesActionTest, ADownloadTheCoreRefusesKeepsTheWorkingProfileAndTellsTheCoresMessage)
{
    server.answer("/expired", LoopbackHttpServer::Answer{200, R"({"error":"token expired"})"});
    make({profile(1, "/expired")}, 1);
    const QString file = appPath().getProfilePath(u"1"_s);
    safeWriteAsBytes(file, goodProfile);
    auto fileHolds = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll() == goodProfile;
    };

    // By hand: the caller gets the core's message.
    try {
        runTask(action().updateProfile(*stored(1)));
        ADD_FAILURE() << "stored";
    } catch (const ProfileFileError& e) {
        EXPECT_EQ(e.text(), refused);
    }
    // When due: the message is the one warning of the run.
    fakeNow = lastUpdate.addMSecs(3600001);
    runTask(action().autoUpdateProfiles());
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].endsWith(refused)) << warnings()[0].toStdString();
    EXPECT_EQ(sent("validateConfig"), 2);
    EXPECT_EQ(stored(1)->lastUpdateDate, lastUpdate);
    EXPECT_TRUE(fileHolds());
    QTest::qWait(700);
    EXPECT_EQ(sent("setupConfig"), 0); // nothing new to apply

    // From an address: the dialog shows it, and nothing joins the list.
    runTask(action().addProfileFormURL(server.url(u"/expired"_s)));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].body, refused);
    EXPECT_EQ(cells->read(profilesProvider()).size(), 1);
    EXPECT_TRUE(fileHolds());
}

TEST_F(ProfilesActionTest, PuttingAndSelectingWriteOnlyWhatChanged)
{
    make({profile(1, "/good"), profile(2, "/good")}, 2);
    Profile third = profile(3, "/good");
    action().putProfile(third);
    EXPECT_EQ(cells->read(currentProfileIdProvider()), 2);
    EXPECT_EQ(stored(3), third);

    QObject owner;
    int published = 0;
    cells->listen(profilesProvider(), &owner, [&](const QList<Profile>&) { ++published; });
    action().updateCurrentSelectedMap(u"PROXY"_s, u"node-a"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(2)->selectedMap.value(u"PROXY"_s) == u"node-a"_s; }, 20000));
    EXPECT_EQ(stored(1)->selectedMap.size(), 0);
    ASSERT_NO_FATAL_FAILURE(settle()); // the read-back of the write
    const int before = published;
    action().updateCurrentSelectedMap(u"PROXY"_s, u"node-a"_s);
    QTest::qWait(100);
    EXPECT_EQ(published, before);

    // Without a current profile nothing is written.
    cells->set(currentProfileIdProvider(), std::optional<qint64>());
    action().updateCurrentSelectedMap(u"PROXY"_s, u"node-b"_s);
    QTest::qWait(100);
    EXPECT_EQ(published, before);
    EXPECT_EQ(stored(2)->selectedMap.value(u"PROXY"_s), u"node-a"_s);
}
