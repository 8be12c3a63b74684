#include "core_fixture.h"

#include "common/utils.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace tovra;
using namespace tovra::test;
using namespace std::chrono_literals;

namespace {

using CoreServiceTest = CoreFixture;

// Comes after the name of whoever tried the start, 客户端 for the own child or 后台服务 for the helper.
// The wording is fixed: it says 30 seconds even where a test shortens the connect limit to 1 s.
const QString timeoutHead = u" 已尝试启动核心，但 30 秒内没有建立本地连接。"_qs;

TEST(PipeName, isTheFixedPrefixAndANumberUpTo9999)
{
    // Unescaped, this matches \\.\pipe\tovraCore_ followed by one to four digits and nothing else.
    static const QRegularExpression form(u"^\\\\\\\\\\.\\\\pipe\\\\tovraCore_(\\d{1,4})$"_qs);
    auto match = form.match(windowsPipeName());
    ASSERT_TRUE(match.hasMatch()) << windowsPipeName().toStdString();
    EXPECT_EQ(QString::number(match.captured(1).toInt()), match.captured(1)); // not zero-padded
    // Equal addresses mean that the name is made once and then shared, so callers at different
    // times get the same pipe.
    EXPECT_EQ(&windowsPipeName(), &windowsPipeName());
}

TEST_F(CoreServiceTest, startsItsOwnCoreThatConnectsAnswersAndPushesEvents)
{
    qputenv("TOVRA_FAKE_CORE_EVENTS", "1");
    auto& core = makeService();
    // preload reports failure by its text; an empty string means that the core is started and
    // connected.
    EXPECT_EQ(runTask(core.preload()), QString());
    EXPECT_TRUE(core.isCompleted());
    auto reply = runTask(core.invokeGated(ActionMethod::getIsInit, Json(), std::nullopt));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Json(false));

    const QStringList sent = recordedRequests();
    // A single line also shows that preload sent no request of its own.
    ASSERT_EQ(sent.size(), 1);
    const Json request = Json::parse(sent.first().toStdString());
    EXPECT_EQ(request["method"], "getIsInit");
    EXPECT_TRUE(request["data"].is_null());
    // An id is the method's name, a #, sixteen digits and eight small letters.
    static const QRegularExpression id(u"^getIsInit#\\d{16}[a-z]{8}$"_qs);
    EXPECT_TRUE(id.match(QString::fromStdString(request["id"].get<std::string>())).hasMatch()) << request.dump();

    // Only the request event is waited for, so the log and the delay below must have arrived no
    // later than it.
    ASSERT_TRUE(waitUntil([&] { return !events.requests.isEmpty(); }));
    ASSERT_EQ(events.logs.size(), 1);
    EXPECT_EQ(events.logs[0].payload, u"core started"_qs);
    ASSERT_EQ(events.delays.size(), 1);
    EXPECT_EQ(events.delays[0].value, 42);
}

TEST_F(CoreServiceTest, theCoreGetsThePipeNameAsItsOnlyArgumentAndItsErrorOutputIsKept)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "report"); // writes its argument, never connects
    auto limits = shortLimits();
    // This core never connects, so preload uses up the whole limit; 1 s keeps the test short.
    limits.connect = 1s;
    auto& core = makeService(limits);
    const QString text = runTask(core.preload());
    EXPECT_TRUE(text.startsWith(u"客户端"_qs + timeoutHead)) << text.toStdString();
    // The line break right after the pipe name pins where the argument ends.
    EXPECT_TRUE(core.coreErrorOutput().contains(u"arg "_qs + core.transport().pipeName() + u'\n'))
        << core.coreErrorOutput().toStdString();
    EXPECT_TRUE(text.contains(u"\n\n诊断信息：\n- helper 服务状态：unknown"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n- 核心日志：arg "_qs)) << text.toStdString();
    // The crash event is due even though this core never connected to the pipe.
    ASSERT_TRUE(waitUntil([&] { return !events.crashes.isEmpty(); }));
    EXPECT_EQ(events.crashes, QStringList{u"core done"_qs});
}

TEST_F(CoreServiceTest, withoutACoreARequestWaitsAtTheGateAndSendsNothing)
{
    LogCapture log;
    auto& core = makeService();
    QElapsedTimer timer;
    timer.start();
    // preload was not called, so there is no core to open the gate; the request gives up after the
    // 500 ms set in shortLimits, and the bound below stays 50 ms under that.
    EXPECT_FALSE(runTask(core.invokeGated(ActionMethod::getIsInit, Json(), std::nullopt)));
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_EQ(log.count(u"Invoke pre getIsInit timeout "_qs), 1);
    // A request turned away at the gate must leave no entry behind.
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_TRUE(recordedRequests().isEmpty());
}

TEST_F(CoreServiceTest, aDisconnectionEndsEveryOpenRequestAtOnceWithOneCrashEvent)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "crash");
    qputenv("TOVRA_FAKE_CORE_EXIT_ON", "forceGc");
    auto& core = makeService();
    ASSERT_EQ(runTask(core.preload()), QString());
    int done = 0;
    int empty = 0;
    // The lambda takes pointers as parameters instead of capturing: a coroutine copies its
    // parameters into its own frame, while captures stay in the lambda object.
    auto ask = [](CoreService* s, ActionMethod m, int* d, int* e) -> QCoro::Task<void> {
        auto r = co_await s->invokeGated(m, Json(), std::chrono::seconds(20));
        ++*d;
        *e += r ? 0 : 1;
    };
    QElapsedTimer timer;
    timer.start();
    auto a = ask(&core, ActionMethod::getTraffic, &done, &empty);
    auto b = ask(&core, ActionMethod::getTotalTraffic, &done, &empty);
    auto c = ask(&core, ActionMethod::getMemory, &done, &empty);
    // The three requests must have reached the core before the fourth makes it exit, or they would
    // not be open at the disconnection.
    ASSERT_TRUE(waitUntil([&] { return recordedRequests().size() == 3; }));
    auto crash = ask(&core, ActionMethod::forceGc, &done, &empty);
    ASSERT_TRUE(waitUntil([&] { return done == 4; }));
    EXPECT_EQ(empty, 4);
    // Each request has a limit of 20 s, so ending within 5 s can only come from the disconnection.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_FALSE(core.isCompleted());
    // The condition never holds, so this just runs the event loop for 200 ms; a second crash event
    // would turn up in that time and fail the next check.
    waitUntil([] { return false; }, 200ms); // let late events arrive
    EXPECT_EQ(events.crashes, QStringList{u"core done"_qs});
}

TEST_F(CoreServiceTest, eachOpenRequestEndsAtItsOwnLimit)
{
    // This core connects, as the empty preload text shows, but answers nothing, so each request
    // can end only at its limit.
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "silent");
    auto& core = makeService();
    ASSERT_EQ(runTask(core.preload()), QString());
    QElapsedTimer timer;
    timer.start();
    QList<std::pair<int, qint64>> ended; // (limit, elapsed) in the order the requests ended
    auto ask = [](CoreService* s, int ms, QElapsedTimer* t, QList<std::pair<int, qint64>>* out) -> QCoro::Task<void> {
        auto r = co_await s->invoke(ActionMethod::getMemory, Json(), std::chrono::milliseconds(ms));
        EXPECT_FALSE(r);
        out->append({ms, t->elapsed()});
    };
    // A later request with a shorter limit must not wait for the earlier one's.
    auto longer = ask(&core, 1500, &timer, &ended);
    auto shorter = ask(&core, 200, &timer, &ended);
    auto middle = ask(&core, 700, &timer, &ended);
    // A QCoro task runs at once up to its first suspension, so all three are in the table before
    // the event loop turns.
    EXPECT_EQ(core.pendingCount(), 3);
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 3; }, 20s));
    ASSERT_EQ(ended[0].first, 200);
    ASSERT_EQ(ended[1].first, 700);
    ASSERT_EQ(ended[2].first, 1500);
    for (const auto& [limit, elapsed] : ended)
        EXPECT_GE(elapsed, limit);
    // Order alone is not enough: if all were ended together when the longest ran out, they could
    // still come out sorted, but the 700 ms one would then show 1500 ms or more.
    EXPECT_LT(ended[1].second, 1500) << "the shorter limits did not wait for the longer one";
    EXPECT_EQ(core.pendingCount(), 0);
}

TEST_F(CoreServiceTest, anAnsweredRequestLeavesTheTableAtOnce)
{
    auto& core = makeService();
    ASSERT_EQ(runTask(core.preload()), QString());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runTask(core.invoke(ActionMethod::getMemory, Json(), std::nullopt)));
    // There is no wait before this check: the entry has to go with the answer and not when the
    // limit runs out.
    EXPECT_EQ(core.pendingCount(), 0);
}

TEST_F(CoreServiceTest, aMissingCoreGivesThePreflightTextAndStartsNothing)
{
    QTemporaryDir empty;
    // Replaces the fixture's paths until the end of the test; the third path is the folder the
    // core is looked for in, here an empty one.
    ScopedAppPath elsewhere(AppPath(home.path(), home.path(), empty.path()));
    LoopbackHttpServer helperService;
    helperService.answer("/ping", {200, "ok"});
    auto& core = makeService(shortLimits(), helperService.baseUrl());
    const QString path = empty.filePath(u"tovraCore.exe"_qs);
    EXPECT_EQ(runTask(core.preload()),
              u"核心文件不存在，可能被安全软件隔离，或安装包解压不完整。\n\n缺失文件："_qs + path
                  + u"\n\n请重新安装/解压客户端；如果安全软件有拦截记录，请恢复并允许 tovraCore.exe。"_qs);
    // The helper would have answered /ping, so no request at all shows that the file is checked
    // before the helper is asked.
    EXPECT_TRUE(helperService.requests().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !events.crashes.isEmpty(); }));
}

TEST_F(CoreServiceTest, aHelperThatRefusesTheStartLeadsToTheOwnChildAtOnce)
{
    LoopbackHttpServer helperService;
    helperService.answer("/ping", {200, "ok"});
    // A refusal also comes with status 200. The body decides: a text is an error, while the empty
    // one in the next test counts as a start.
    helperService.answer("/start", {200, "The system cannot find the file specified."});
    auto& core = makeService(shortLimits(), helperService.baseUrl());
    EXPECT_EQ(runTask(core.preload()), QString());
    QList<QByteArray> paths;
    for (const auto& r : helperService.requests())
        paths.append(r.path);
    // Nothing was started by the helper, so neither its log nor a stop is asked for.
    EXPECT_EQ(paths, (QList<QByteArray>{"/ping", "/start"}));
}

TEST_F(CoreServiceTest, aHelperCoreThatNeverConnectsIsStoppedAndTheOwnChildTriesNext)
{
    qputenv("TOVRA_FAKE_CORE_SCENARIO", "stay");
    LoopbackHttpServer helperService;
    helperService.answer("/ping", {200, "ok"});
    helperService.answer("/start", {200, ""});
    helperService.answer("/stop", {200, ""});
    helperService.answer("/logs", {200, "helper line\n"});
    // The limit runs out twice, once for the helper's core and once for the own child, so preload
    // takes about 1.4 s.
    auto limits = shortLimits();
    limits.connect = 700ms;
    auto& core = makeService(limits, helperService.baseUrl());
    LogCapture log;
    const QString text = runTask(core.preload());
    // The caller gets the text of the last attempt, the own child's; the helper's failure goes to
    // the log only, as checked at the end.
    EXPECT_TRUE(text.startsWith(u"客户端"_qs + timeoutHead)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n- helper 日志：helper line"_qs)) << text.toStdString();
    // Only the first four paths are compared, since the own child's failure text carries the
    // helper log too and more requests may follow.
    QList<QByteArray> paths;
    for (const auto& r : helperService.requests())
        paths.append(r.path);
    // The failure text (with the helper log) is made before the stop request.
    EXPECT_EQ(paths.mid(0, 4), (QList<QByteArray>{"/ping", "/start", "/logs", "/stop"}));
    EXPECT_EQ(log.count(u"Helper launched core but IPC did not connect: 后台服务"_qs + timeoutHead), 1);
}

TEST(CoreServiceTexts, startErrorsAreClassifiedByTheirText)
{
    // The known phrase is found anywhere in the error and in any case; a text without one gets the
    // general line, as "boom" does.
    EXPECT_EQ(CoreService::buildCoreStartErrorMessageHead(u"CreateProcess: ACCESS IS DENIED"_qs),
              u"系统拒绝启动核心，常见原因是权限不足或安全软件阻止。"_qs);
    EXPECT_EQ(CoreService::buildCoreStartErrorMessageHead(u"The system cannot find the file"_qs),
              u"系统找不到核心文件，常见原因是文件被隔离或安装不完整。"_qs);
    EXPECT_EQ(CoreService::buildCoreStartErrorMessageHead(u"boom"_qs), u"核心进程启动失败。"_qs);
    QString out;
    out = CoreService::appendDiagnosticLine(out, QString(5000, u'x'));
    // The kept output is capped: 5000 characters shrink to 1200, and tail then gives 500 of those.
    EXPECT_EQ(out.size(), 1200);
    EXPECT_EQ(CoreService::tail(out).size(), 500);
}

// The data stream is one UTF-8 text over all frames, whether a frame is
// ASCII alone or not: a frame that ends inside a sequence leaves the decoder
// waiting for its end, and an ASCII frame after it is then no UTF-8 (it is
// dropped, and the stream starts afresh).
TEST_F(CoreServiceTest, eachFrameIsOneWholeUtf8MessageAndABadOneSpoilsNoOther)
{
    auto& core = makeService();
    runTask(core.ready());
    // An event is a message with an empty id, so it belongs to no request and goes to the
    // listeners.
    const auto logEvent = [](const char* payload) {
        return QByteArray(R"({"method":"message","data":{"type":"log","data":{"LogLevel":"info","Payload":")") + payload
               + R"("}},"id":""})";
    };
    // A data frame is one type byte followed by the message. Handing it straight to the transport
    // needs no core process.
    const auto data = [](const QByteArray& text) { return QByteArray(1, char(IpcFrameType::data)) + text; };
    LogCapture log;
    // The frame cut inside a character is refused on its own; its stray
    // bytes never reach the message after it.
    for (const QByteArray& text : {logEvent("plain"), logEvent("节点 ready"), logEvent("cut") + "\xe4",
                                   logEvent("after the cut"), logEvent("afresh")})
        core.transport().handleFrame(data(text));
    // Five messages go in and four come out: \xe4 opens a three-byte sequence that never ends, so
    // the message "cut" is dropped.
    ASSERT_TRUE(waitUntil([&] { return events.logs.size() >= 4; }));
    QStringList payloads;
    for (const Log& l : events.logs)
        payloads.append(l.payload);
    EXPECT_EQ(payloads, (QStringList{u"plain"_qs, u"节点 ready"_qs, u"after the cut"_qs, u"afresh"_qs}));
    EXPECT_EQ(log.count(u"Failed to parse transport data: the message is not valid UTF-8"_qs), 1);
}

} // namespace

TEST_F(CoreServiceTest, destroyEndsTheCoreOnceAndASecondCallDoesNothing)
{
    LoopbackHttpServer helperServer;
    helperServer.answer(200, {}, {});
    CoreService& s = makeService(shortLimits(), helperServer.baseUrl());
    ASSERT_EQ(runTask(s.preload()), QString());
    ASSERT_TRUE(s.isCompleted());
    const auto stops = [&] {
        int n = 0;
        for (const auto& request : helperServer.requests())
            n += request.path == "/stop" ? 1 : 0;
        return n;
    };
    // Starting may already have sent stops of its own, so the checks count from here and not from
    // zero.
    const int before = stops();
    EXPECT_TRUE(runTask(s.destroy()));
    EXPECT_FALSE(s.isCompleted());
    EXPECT_EQ(stops(), before + 1) << "the helper service is asked to stop its core too";
    // The second call still reports success but sends no further stop. TearDown calls destroy once
    // more on this service, so repeating it has to stay harmless.
    EXPECT_TRUE(runTask(s.destroy()));
    EXPECT_EQ(stops(), before + 1);
}
