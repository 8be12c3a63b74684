/*
 * Runs profile downloads against a loopback HTTP server and checks the returned profile together
 * with what is left on disk. The fixture points the application paths into a temporary folder, so
 * the tests share no files. A typical test sets the server's answer, calls update() with the
 * verdict the fake check is to give, then reads the stored file and lists the folders. Failures
 * arrive as exceptions that runTask() passes on to the test. The last test needs neither files nor
 * network and works on a plain list of profiles.
 */
#include "common/app_path.h"
#include "common/preferences_store.h"
#include "fake_config_validator.h"
#include "network/request.h"
#include "profiles/profile_file.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace tovra;
using tovra::test::FakeConfigValidator;
using tovra::test::LoopbackHttpServer;
using tovra::test::runTask;

namespace {

class ProfileFile : public ::testing::Test {
protected:
    ProfileFile() : paths_(AppPath(home_.filePath("home"), home_.filePath("scratch"), home_.filePath("bin"))) {}

    // The id is fixed at 42, which makes the stored file profiles/42.yaml and the fallback label
    // "42". Tests that need a second file change the id on the copy.
    Profile profile(const QString& label = {}) const
    {
        Profile p;
        p.id = 42;
        p.label = label;
        p.url = server.url("/sub?token=t");
        return p;
    }

    QString fileOf(const Profile& p) const { return appPath().getProfilePath(QString::number(p.id)); }

    // An unreadable file gives "<missing>" and not an empty array, so that a comparison can tell a
    // file that is absent from one that is empty.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void writeOld(const Profile& p) { safeWriteOld(fileOf(p)); }
    // ASSERT_TRUE needs a function returning void and leaves only this function, not the calling
    // test. The folder is made first because QFile does not create parent folders.
    static void safeWriteOld(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old: 1\n");
    }

    // Files left anywhere under the home and scratch folders.
    QStringList filesLeft() const
    {
        QStringList out;
        for (const char* dir : {"home", "scratch"}) {
            QDir d(home_.filePath(dir));
            // Hidden files are included so that a temporary file with a leading dot is noticed
            // too. The names do not say whether they came from home or scratch; only those in a
            // profiles folder get a prefix.
            for (const auto& info : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
                out.append(info.fileName());
            for (const auto& info : QDir(d.filePath("profiles")).entryInfoList(QDir::Files | QDir::Hidden))
                out.append("profiles/" + info.fileName());
        }
        return out;
    }

    // The verdict has three forms: an empty string accepts the file, a text refuses it with that
    // message, and nullopt means the check gave no answer. The validator is kept in the fixture
    // because update() gets only a raw pointer to it and tests read what it saw afterwards.
    Profile update(const Profile& p, std::optional<QString> verdict)
    {
        validator = std::make_unique<FakeConfigValidator>(std::move(verdict));
        return runTask(ProfileExtension::update(p, {&http, validator.get()}));
    }

    // The order of these members matters: paths_ is built from home_, and destruction in reverse
    // order ends the path override before the folder is deleted.
    QTemporaryDir home_;
    ScopedAppPath paths_;
    LoopbackHttpServer server;
    Request http;
    std::unique_ptr<FakeConfigValidator> validator;
};

} // namespace

TEST_F(ProfileFile, DownloadTakesLabelAndFiguresAndStoresTheBody)
{
    // The extended filename form is percent-encoded, so report%20A.yaml has to come out as the
    // label "report A.yaml".
    server.answer(200,
                  {{"content-disposition", "attachment; filename*=UTF-8''report%20A.yaml"},
                   {"subscription-userinfo", "upload=1; download=2; total=3; expire=4"}},
                  "mode: rule\n");
    const Profile before = profile();
    const Profile after = update(before, QString());
    EXPECT_EQ(after.label, "report A.yaml");
    ASSERT_TRUE(after.subscriptionInfo);
    EXPECT_EQ(after.subscriptionInfo->upload, 1);
    EXPECT_EQ(after.subscriptionInfo->download, 2);
    EXPECT_EQ(after.subscriptionInfo->total, 3);
    EXPECT_EQ(after.subscriptionInfo->expire, 4);
    EXPECT_TRUE(after.lastUpdateDate);
    EXPECT_EQ(read(fileOf(after)), "mode: rule\n");
    EXPECT_EQ(validator->seen, QList<QByteArray>{"mode: rule\n"}); // checked before it was stored
    EXPECT_EQ(filesLeft(), QStringList{"profiles/42.yaml"});
    // Neither the group nor other users may read the stored profile.
    EXPECT_EQ(QFileInfo(fileOf(after)).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(ProfileFile, LabelFallsBackToTheIdAndFiguresToZeros)
{
    server.answer(200, {}, "mode: rule\n");
    // A label of blanks counts as no label. The old figures 5 to 8 must not survive an answer
    // without the subscription-userinfo header; they become zeros.
    Profile p = profile("  ");
    p.subscriptionInfo = SubscriptionInfo{5, 6, 7, 8};
    const Profile after = update(p, QString());
    EXPECT_EQ(after.label, "42");
    EXPECT_EQ(after.subscriptionInfo, SubscriptionInfo{});

    EXPECT_EQ(update(profile(" Mine "), QString()).label, "Mine");
}

TEST_F(ProfileFile, FailuresLeaveTheOldFileAndNoScratchFiles)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<QString> verdict;
        // An empty error means that only the failure itself is required and its text is not
        // compared.
        QString error;
    };
    // With nullopt the body has to be judged without the check. The last body is JSON and so also
    // parses as a YAML mapping, which shows that being a mapping is not enough to be stored.
    const Case cases[] = {
        {"bad status", 404, "mode: rule\n", QString(), "Network exception, please check your connection and try again"},
        {"rejected", 200, "mode: rule\n", QStringLiteral("bad"), "bad"},
        {"no answer, not yaml", 200, "mode: [unclosed\n", std::nullopt, ""},
        {"no answer, not a mapping", 200, "- a\n- b\n", std::nullopt, ""},
        {"no answer, empty", 200, "", std::nullopt, ""},
        {"no answer, a refusal for a body", 200, R"({"error":"token expired"})", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile p = profile("x");
        // The old file is written anew in each round, so "old: 1" at the end proves that this case
        // left it alone.
        writeOld(p);
        server.answer(c.status, {}, c.body);
        try {
            update(p, c.verdict);
            ADD_FAILURE() << "stored";
        } catch (const RequestException& e) {
            EXPECT_EQ(e.text(), c.error);
        } catch (const ProfileFileError& e) {
            if (!c.error.isEmpty()) {
                EXPECT_EQ(e.text(), c.error);
            }
        }
        EXPECT_EQ(read(fileOf(p)), "old: 1\n");
        EXPECT_EQ(filesLeft(), QStringList{"profiles/42.yaml"});
    }

    // Without an answer, a real mapping is stored.
    server.answer(200, {}, "proxies: []\n");
    update(profile("x"), std::nullopt);
    EXPECT_EQ(read(fileOf(profile())), "proxies: []\n");
}

// What a run killed during saves leaves: scratch copies of downloads and the
// temporary siblings of atomic writes (named as Qt names them where the file
// system has no unnamed files). Start-up and the next profile write remove
// those, and only those.
TEST_F(ProfileFile, LeftoversOfAKilledRunGoAndNothingElse)
{
    const QString home = appPath().homeDirPath();
    const QString scratch = home_.filePath("scratch");
    const QString prefs = appPath().sharedPreferencesPath();
    // This also creates the home and profiles folders, which must exist before the siblings below,
    // as QTemporaryFile makes no folders.
    writeOld(profile());
    auto leave = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("proxies: [{password: secret}]\n");
    };
    // Qt replaces XXXXXX with random characters, and switching off auto-removal lets the file
    // outlive the object. Where Qt opened an unnamed file, asking for fileName() is what gives it
    // a name on disk. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a lambda that
    // returns a value.
    auto leaveSiblingOf = [](const QString& target) {
        QTemporaryFile f(target + ".XXXXXX");
        f.setAutoRemove(false);
        EXPECT_TRUE(f.open());
        return QFileInfo(f.fileName()).fileName();
    };
    const QString prefsSibling = leaveSiblingOf(prefs);
    const QString profileSibling = leaveSiblingOf(fileOf(profile()));
    const QString otherProfileSibling = leaveSiblingOf(appPath().getProfilePath("7"));
    const QStringList gone{
        "scratch/temp1734567890123456abcdefgh",
        "scratch/tempAbC123",
        "home/" + prefsSibling,
        "home/profiles/" + profileSibling,
        "home/profiles/" + otherProfileSibling,
    };
    // Near misses: tmp1 lacks the "temp" start, config.yaml.AbCdEf belongs to another target,
    // 7.yaml.AbCdE1 ends in a digit, and notes.yaml has no numeric id.
    const QStringList kept{
        "scratch/keep.txt",
        "scratch/tmp1",
        "home/notes.txt",
        "home/shared_preferences.json.bak",
        "home/config.yaml.AbCdEf",
        "home/profiles/7.yaml.bak",
        "home/profiles/7.yaml.AbCdE1",
        "home/profiles/notes.yaml.AbCdEf",
    };
    for (const QString& name : gone + kept)
        if (!QFileInfo::exists(home_.filePath(name)))
            leave(home_.filePath(name));
    // Without this check a file that was never created would pass as removed.
    for (const QString& name : gone + kept)
        ASSERT_TRUE(QFileInfo::exists(home_.filePath(name))) << name.toStdString();

    EXPECT_EQ(appPath().tempDirPath(), scratch);
    ASSERT_TRUE(PreferencesStore::open(prefs));
    server.answer(200, {}, "mode: rule\n");
    update(profile(), QString());

    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(home_.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(home_.filePath(name))) << name.toStdString();
    EXPECT_EQ(read(fileOf(profile())), "mode: rule\n");
}

TEST_F(ProfileFile, CheckAndUpdateOnlyFetchesMissingFiles)
{
    server.answer(200, {}, "mode: rule\n");
    Profile noUrl = profile("a");
    noUrl.url.clear();
    // A null validator will do here: without a URL nothing is requested, so there is nothing to
    // check.
    EXPECT_EQ(runTask(ProfileExtension::checkAndUpdateAndCopy(noUrl, {&http, nullptr})), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(fileOf(noUrl)));
    EXPECT_TRUE(server.requests().isEmpty());

    FakeConfigValidator accept{QString()};
    const auto fetched = runTask(ProfileExtension::checkAndUpdateAndCopy(profile("a"), {&http, &accept}));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(server.requests().size(), 1);
    // The file from the first call now exists, so the second returns nullopt and the request count
    // stays at 1.
    EXPECT_EQ(runTask(ProfileExtension::checkAndUpdateAndCopy(profile("a"), {&http, &accept})), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);

    // file() creates what is missing.
    Profile other = profile();
    other.id = 7;
    // An empty result means the file was created; a file not there would read as "<missing>".
    EXPECT_EQ(read(ProfileExtension::file(other)), "");
    EXPECT_EQ(ProfileExtension::updatingKey(profile()), "profile_42");
}

TEST(ProfilesExt, LabelsAndLookUp)
{
    auto make = [](qint64 id, const QString& label) {
        Profile p;
        p.id = id;
        p.label = label;
        return p;
    };
    const QList<Profile> list{make(1, "a"),     make(2, "a(1)"),   make(3, "Home"),
                              make(4, "x(99)"), make(5, "x(100)"), make(6, "9")};
    struct Case {
        qint64 id;
        const char* label;
        const char* expected;
    };
    // A taken label gets the next free number: "a" and "a(1)" exist, so id 10 gets "a(2)", while
    // id 1 keeps "a" because its own entry does not count. " Home" clashes after trimming, but "
    // free" has no clash and keeps its blank. An empty label stands for the id, so id 9 starts
    // from "9", which profile 6 holds, and ends as "9(1)".
    const Case cases[] = {
        {10, "a", "a(2)"},        {1, "a", "a"},          {10, "Home", "Home(1)"},
        {10, " Home", "Home(1)"}, {10, " free", " free"}, {10, "x(99)", "x(101)"},
        {10, "  ", "  "},         {9, "", "9(1)"},        {10, "new", "new"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfilesExt::optimizeLabel(list, make(c.id, c.label)).label, c.expected) << c.label;

    EXPECT_EQ(ProfilesExt::getProfile(list, std::nullopt), std::nullopt);
    EXPECT_EQ(ProfilesExt::getProfile(list, 3)->label, "Home");
    EXPECT_EQ(ProfilesExt::getProfile(list, 99), std::nullopt);
}
