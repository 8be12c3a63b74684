/*
 * Drives the client of the local helper service against scripted loopback HTTP servers. A test
 * scripts the answer for a path, runs a call to its end and compares the returned value, and where
 * it matters also the request the server recorded. The calls report trouble through plain values
 * (false, no object, an empty string), so refusals, malformed bodies, silence and a closed port
 * are each checked for the value they lead to. Most clients get a 300 ms limit to keep silent
 * servers cheap; two tests leave it out to see the default. The last test covers the core file's
 * hash and the length of the helper token.
 */
#include "helper/helper_client.h"

#include "common/app_path.h"
#include "support/run_task.h"
#include "support/loopback_http_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovra;
using namespace std::chrono_literals;
using tovra::test::LoopbackHttpServer;
using tovra::test::runTask;
using tovra::test::waitUntil;
using Answer = LoopbackHttpServer::Answer;

namespace {

const QString clientToken = QString(64, u'a');

TEST(HelperClient, pingIsTrueOnlyForOkWithStatus200AndCarriesTheToken)
{
    struct Case {
        Answer answer;
        bool expected;
    };
    // The body has to be "ok" in lower case, with a trailing newline tolerated, and the status
    // exactly 200: an empty 204 is a success in HTTP but not here. The fourth field of an answer
    // makes the server keep silent.
    const Case cases[] = {
        {{200, "ok"}, true}, {{200, "ok\n"}, true},        {{200, "OK"}, false}, {{401, "unauthorized"}, false},
        {{204, ""}, false},  {{200, "", "", true}, false}, // silent: the limit passes
    };
    for (const auto& c : cases) {
        // A new server for each case, so that its request list starts empty.
        LoopbackHttpServer server;
        server.answer("/ping", c.answer);
        HelperClient client(clientToken, server.baseUrl(), 300ms);
        EXPECT_EQ(runTask(client.pingHelper()), c.expected) << c.answer.body.toStdString();
        // A client that gave up (the silent case) may do so before the
        // stand-in has read what it sent: what the server received is held
        // once it has read it.
        ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); })) << c.answer.body.toStdString();
        // Guards the index below and shows that a failed ping is not sent again.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].method, "GET");
        EXPECT_EQ(server.requests()[0].headers.value("x-tovra-helper-token"), clientToken.toUtf8());
        EXPECT_TRUE(server.requests()[0].headers.value("user-agent").startsWith("tovra/v"));
    }
}

TEST(HelperClient, statusGivesTheObjectOrNone)
{
    struct Case {
        Answer answer;
        std::optional<Json> expected;
    };
    const Json object = Json::parse(R"({"service":"tovraHelperService","tokenMatched":true})");
    // The second answer is the object's JSON wrapped in a JSON string, so the client has to decode
    // twice to reach the object. The third is valid JSON but not an object, which counts as no
    // status.
    const Case cases[] = {
        {{200, QByteArray::fromStdString(object.dump()), "application/json"}, object},
        {{200, QByteArray::fromStdString(Json(object.dump()).dump()), "text/plain"}, object},
        {{200, "[1,2]", "application/json"}, std::nullopt},
        {{200, "not json"}, std::nullopt},
        {{401, "unauthorized"}, std::nullopt},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.answer("/status", c.answer);
        HelperClient client(clientToken, server.baseUrl(), 300ms);
        EXPECT_EQ(runTask(client.getHelperStatus()), c.expected) << c.answer.body.toStdString();
    }
}

TEST(HelperClient, startSendsTheCorePathAndArgumentAndNeedsAnEmptyAnswer)
{
    QTemporaryDir dir;
    // Puts the temporary folder in place as the application path, from which the expected core
    // path is read below.
    ScopedAppPath paths(AppPath(dir.path(), dir.path(), dir.filePath(u"bin"_qs)));
    struct Case {
        Answer answer;
        bool expected;
    };
    // Status 200 alone is not success: text in the body, such as a system error message, means the
    // command failed. Start and stop follow the same rule, so one expected value serves both.
    const Case cases[] = {
        {{200, ""}, true},
        {{200, "The system cannot find the file specified."}, false},
        {{403, "core verification failed"}, false},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.answer("/start", c.answer);
        server.answer("/stop", c.answer);
        HelperClient client(clientToken, server.baseUrl(), 300ms);
        // The literal stands for \\.\pipe\tovraCore_42; JSON doubles the backslashes once more in
        // the body that is sent.
        EXPECT_EQ(runTask(client.startCoreByHelper(u"\\\\.\\pipe\\tovraCore_42"_qs)), c.expected);
        EXPECT_EQ(runTask(client.stopCoreByHelper()), c.expected);
        // The start call has ended before stop is sent, so the two requests are recorded in that
        // order.
        ASSERT_EQ(server.requests().size(), 2);
        const auto& start = server.requests()[0];
        EXPECT_EQ(start.method, "POST");
        EXPECT_EQ(start.headers.value("content-type"), "application/json");
        const Json body = Json::parse(start.body.toStdString());
        EXPECT_EQ(body.dump(),
                  Json({{"path", appPath().corePath().toStdString()}, {"arg", "\\\\.\\pipe\\tovraCore_42"}}).dump());
        EXPECT_EQ(start.body.toStdString(), body.dump()); // compact
        EXPECT_EQ(server.requests()[1].method, "POST");
        EXPECT_TRUE(server.requests()[1].body.isEmpty());
    }
}

TEST(HelperClient, logsAreTrimmedOnSuccessAndEmptyOtherwise)
{
    LoopbackHttpServer server;
    server.answer("/logs", {200, "  line 1\nline 2\n"});
    HelperClient client(clientToken, server.baseUrl(), 300ms);
    EXPECT_EQ(runTask(client.getHelperLogs()), u"line 1\nline 2"_qs);
    // Scripting the path again replaces its answer. The error's text must not be passed off as log
    // content.
    server.answer("/logs", {500, "oops"});
    EXPECT_EQ(runTask(client.getHelperLogs()), QString());
}

TEST(HelperClient, aHelperThatIsNotRunningGivesEveryFailureValueQuickly)
{
    // The server lives only inside the inner block. Its port is kept after it has closed, which
    // gives an address where nothing listens any more.
    quint16 port;
    {
        LoopbackHttpServer gone;
        port = gone.baseUrl().port();
    }
    HelperClient client(clientToken, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(runTask(client.pingHelper()));
    EXPECT_EQ(runTask(client.getHelperStatus()), std::nullopt);
    EXPECT_EQ(runTask(client.getHelperLogs()), QString());
    EXPECT_FALSE(runTask(client.startCoreByHelper(u"x"_qs)));
    EXPECT_FALSE(runTask(client.stopCoreByHelper()));
    // The client has the default limit of 2 s, so five failing calls together staying below that
    // shows that none of them waited it out.
    EXPECT_LT(timer.elapsed(), 2000);
}

// A helper that takes the request and never answers: a call given no limit
// gives up at the 2 s default, not before, and before a call given a little
// more that started right after it (the timers fire in the order of their
// times, however late a loaded machine runs them).
TEST(HelperClient, aSilentHelperIsGivenUpAtTheDefaultTwoSeconds)
{
    LoopbackHttpServer silent;
    silent.answer("/ping", {200, "", "", true});
    LoopbackHttpServer alsoSilent;
    alsoSilent.answer("/ping", {200, "", "", true});
    HelperClient byDefault(clientToken, silent.baseUrl());
    HelperClient longer(clientToken, alsoSilent.baseUrl(), 2100ms);
    QStringList ended;
    QElapsedTimer took;
    took.start();
    // The handlers refer to `ended` and `took`, so both calls must finish before the test returns.
    auto first = byDefault.pingHelper().then([&](bool ok) {
        ended.append(u"default"_s);
        EXPECT_FALSE(ok);
        EXPECT_GE(took.elapsed(), 2000);
    });
    auto second = longer.pingHelper().then([&](bool ok) {
        ended.append(u"2.1 s"_s);
        EXPECT_FALSE(ok);
    });
    // Both calls are already under way, so waiting for them one after the other takes about 2.1 s,
    // not the sum of the two limits.
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(ended, (QStringList{u"default"_s, u"2.1 s"_s}));
    EXPECT_TRUE(waitUntil([&] { return !silent.requests().isEmpty(); }));
    // Giving up does not lead to a second request.
    EXPECT_EQ(silent.requests().size(), 1);
}

TEST(HelperToken, resolvesFromTheSettingElseTheCoreFile)
{
    QTemporaryDir dir;
    const QString core = dir.filePath(u"tovraCore.exe"_qs);
    // The setting wins and is trimmed; the core file does not even exist yet. In the next line a
    // blank setting counts as none, and the missing file then gives an empty string.
    EXPECT_EQ(resolveCoreSHA256(u"  abc  "_qs, core), u"abc"_qs);
    EXPECT_EQ(resolveCoreSHA256(u"   "_qs, core), QString());
    QFile file(core);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing writes the buffered bytes out, so the hash below is taken over all three of them.
    file.close();
    // The known SHA-256 of "abc", in lower-case hex.
    EXPECT_EQ(resolveCoreSHA256(QString(), core),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
    EXPECT_EQ(helperToken().size(), 64);
}

} // namespace
