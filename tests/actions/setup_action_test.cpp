#include "road_fixture.h"

#include <QDirIterator>

#include <sys/stat.h>

#include <yaml-cpp/yaml.h>

using namespace tovra;
using namespace tovra::test;

TEST_F(SetupActionTest, NoProfileSendsTheEmptyConfigurationOnceUnlessForced)
{
    make(std::nullopt);
    int preloads = 0;
    auto preload = [&]() -> QCoro::Task<void> {
        ++preloads;
        co_return;
    };
    apply(false, false, preload);
    EXPECT_EQ(sentConfigs(), QStringList{QString()});
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(checkIpNum(), 1);
    // The providers are read back after the configuration, never before.
    const QStringList sent = methods();
    ASSERT_TRUE(sent.contains(u"getExternalProviders"_s));
    EXPECT_LT(sent.indexOf(u"setupConfig"_s), sent.indexOf(u"getExternalProviders"_s));

    apply(false, false, preload);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(checkIpNum(), 1);

    apply(true);
    EXPECT_EQ(sentConfigs().size(), 2);
    EXPECT_EQ(checkIpNum(), 2);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(SetupActionTest, AProfileIsBuiltAndSentButOnlyThePlaceholderReachesTheDisk)
{
    make(1);
    apply(false);
    const QStringList configs = sentConfigs();
    ASSERT_EQ(configs.size(), 1);
    // The core's map with the local overrides merged in.
    const YAML::Node doc = YAML::Load(configs[0].toStdString());
    EXPECT_EQ(doc["mixed-port"].as<int>(), 7899);
    EXPECT_FALSE(doc["tun"]["enable"].as<bool>());
    EXPECT_EQ(globalState().lastConfigMd5.value_or(QString()).size(), 32);

    QFile file(configFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_EQ(written.size(), 193);
    EXPECT_EQ(written, tovraRuntimePlaceholder.toUtf8());

    // Unchanged and unforced: nothing sent, the file not written again.
    ASSERT_TRUE(QFile::remove(configFile()));
    apply(false);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_FALSE(QFile::exists(configFile()));
}

// Each set-up (a mode change) writes the placeholder only where the file holds
// something else: an atomic write waits for the disk on the UI thread.
TEST_F(SetupActionTest, ThePlaceholderIsWrittenOnlyWhereTheFileHoldsSomethingElse)
{
    make(1);
    // An atomic write puts a new file in place: the same file, not written.
    const auto fileId = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(configFile()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    apply(true);
    const ino_t first = fileId();
    ASSERT_NE(first, ino_t(0));
    apply(true);
    ASSERT_EQ(sentConfigs().size(), 2);
    EXPECT_EQ(fileId(), first) << "the placeholder was written again";

    // A file that holds a real configuration gets the placeholder.
    safeWriteAsBytes(configFile(), "mixed-port: 7890\n");
    apply(true);
    QFile file(configFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), tovraRuntimePlaceholder.toUtf8());
}

TEST_F(SetupActionTest, TheRuntimeProfileNeedsItsConfigurationInMemory)
{
    make(5);
    apply(false);
    EXPECT_EQ(queue.shown, QStringList{resyncText});
    apply(true, true); // silent: not even the message
    EXPECT_EQ(queue.shown.size(), 1);
    EXPECT_TRUE(sentConfigs().isEmpty());
    EXPECT_FALSE(methods().contains(u"getConfigFromData"_s));

    tovraRuntimeConfig().setTovraRuntimeConfig(5, "mixed-port: 7890\n");
    apply(false);
    EXPECT_EQ(sentConfigs().size(), 1);
    const QStringList sent = methods();
    EXPECT_TRUE(sent.contains(u"getConfigFromData"_s));
    EXPECT_FALSE(sent.contains(u"getConfig"_s)); // its file is never read
}

TEST_F(SetupActionTest, TheCoresReplyDecidesSuccess)
{
    struct Case {
        const char* reply;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"proxies is empty", true},
        {"proxies is empty.", false},
        {"yaml: line 3: mapping values are not allowed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        qputenv("TOVRA_FAKE_CORE_SETUP", c.reply);
        make(1);
        apply(false);
        EXPECT_EQ(sentConfigs().size(), 1);
        EXPECT_EQ(checkIpNum(), c.accepted ? 1 : 0);
        EXPECT_EQ(methods().contains(u"getExternalProviders"_s), c.accepted);
        EXPECT_EQ(queue.shown, c.accepted ? QStringList{} : QStringList{QString::fromUtf8(c.reply)});
        EXPECT_EQ(globalState().lastConfigMd5.has_value(), c.accepted);
        // A refused configuration is sent again by the next unforced apply;
        // an accepted one is not.
        apply(false);
        EXPECT_EQ(sentConfigs().size(), c.accepted ? 1 : 2);
        end();
    }
}

TEST_F(SetupActionTest, UpdateConfigCallsWithin600MsSendOnce)
{
    make(1);
    SetupAction& setup = cells->notifier(setupActionProvider());
    setup.updateConfigDebounce();
    QTest::qWait(300);
    setup.updateConfigDebounce();
    QTest::qWait(200);
    EXPECT_FALSE(methods().contains(u"updateConfig"_s)); // 600 ms of quiet not yet over
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods().contains(u"updateConfig"_s); }, 20000));
    QTest::qWait(700);
    int sent = 0;
    for (const auto& line : recordedRequests()) {
        const Json request = Json::parse(line.toStdString());
        if (request["method"] != "updateConfig")
            continue;
        ++sent;
        EXPECT_FALSE(Json::parse(request["data"].get<std::string>())["tun"]["enable"].get<bool>());
    }
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(SetupActionTest, FullSetupWaitsForStartUpThenForcesAFreshStart)
{
    make(1);
    apply(false);
    ASSERT_EQ(sentConfigs().size(), 1);
    cells->set(delayDataSourceProvider(), DelayMap{{u"https://t"_s, {{u"hk-1"_s, 80}}}});
    cells->set(requestsProvider(), FixedList<TrackerInfo>(1000, {TrackerInfo{}}));
    SetupAction& setup = cells->notifier(setupActionProvider());

    setup.fullSetup(); // before start-up has finished: nothing
    QTest::qWait(300);
    EXPECT_EQ(sentConfigs().size(), 1);
    EXPECT_FALSE(cells->read(delayDataSourceProvider()).isEmpty());

    cells->set(initProvider(), true);
    setup.fullSetup();
    EXPECT_TRUE(cells->read(delayDataSourceProvider()).isEmpty());
    EXPECT_TRUE(cells->read(requestsProvider()).list().isEmpty());
    EXPECT_EQ(cells->read(requestsProvider()).maxLength(), 500);
    EXPECT_EQ(cells->read(logsProvider()).maxLength(), 500);
    // The same configuration, sent again all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentConfigs().size() == 2; }, 20000));
    EXPECT_TRUE(queue.shown.isEmpty());
}

TEST_F(SetupActionTest, TheRuntimeProfilesServersNeverReachTheDisk)
{
    const QString server = u"edge-7f3a.hidden.example"_s;
    // The core reads the runtime text into this map.
    qputenv("TOVRA_FAKE_CORE_ANSWERS", R"({"getConfigFromData": {"mixed-port": 7890,
        "proxies": [{"name": "hk", "type": "ss", "server": "edge-7f3a.hidden.example", "port": 443,
                     "cipher": "aes-128-gcm", "password": "p"}],
        "rule": ["MATCH,hk"]}})");
    make(5);
    tovraRuntimeConfig().setTovraRuntimeConfig(5, "proxies:\n  - {name: hk, type: ss, server: " + server.toUtf8()
                                                      + ", port: 443}\nrules: [MATCH,hk]\n");
    apply(true);
    ASSERT_EQ(sentConfigs().size(), 1);
    ASSERT_TRUE(sentConfigs()[0].contains(server)); // the core got it
    // Every file the client left under the home directory; the stand-in
    // core's own request log is the test's, not the client's.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path == recordPath())
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(f.readAll().contains(server.toUtf8())) << path.toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 0); // config.yaml at least
}
