/*
 * Drives the global state's task wrappers, notices, message dialogs, user agent and link opening
 * with the window's services replaced by fakes. SetUp hands the shared GlobalState a fresh
 * container and the fakes, and TearDown takes them away again, so a test runs between those two.
 * Failing coroutines go in through safeRun or loadingRun; what comes out is read from the log
 * cell, the status queue or the recorded dialogs. English texts are loaded first because the
 * expected strings depend on the catalogue.
 */
#include "actions_fixture.h"
#include "l10n/app_localizations.h"
#include "network/request.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"

#include <QTest>

#include <stdexcept>

using namespace tovra;
using namespace tovra::test;

namespace {

class GlobalStateTest : public ActionsFixture {
protected:
    void SetUp() override
    {
        // The base makes the container, so it must run before the container is handed over.
        ActionsFixture::SetUp();
        AppLocalizations::load(Locale{QStringLiteral("en"), {}, QString()});
        state().setContainer(container.get());
        state().markAttached();
        state().setStatusQueue(&queue);
        state().setDialogPresenter(&dialogs);
        state().setUrlLauncher(&launcher);
    }
    void TearDown() override
    {
        // The fakes and the container are members of the fixture, while the GlobalState outlives
        // it; no pointer to them may stay behind.
        state().setStatusQueue(nullptr);
        state().setDialogPresenter(nullptr);
        state().setUrlLauncher(nullptr);
        state().setContainer(nullptr);
    }
    static GlobalState& state() { return globalState(); }

    QStringList warnings() const
    {
        QStringList out;
        for (const Log& l : container->read(logsProvider()).list())
            if (l.logLevel == LogLevel::warning)
                out.append(l.payload);
        return out;
    }

    FakeStatusQueue queue;
    FakeDialogPresenter dialogs;
    FakeUrlLauncher launcher;
};

QCoro::Task<int> failWith(QString text)
{
    // The co_return after the throw is not reached, but it makes this function a coroutine: the
    // exception is then held in the task and comes out where the task is awaited.
    throw std::runtime_error(text.toStdString());
    co_return 0;
}

// An exception that also carries a script trace, which the log is expected to use in place of an
// empty one.
class ScriptError : public std::runtime_error, public TracedError {
public:
    ScriptError() : std::runtime_error("bad script") {}
    QString stackTrace() const override { return QStringLiteral("at main (script:1)"); }
};

QCoro::Task<void> failWithStack()
{
    throw ScriptError();
    co_return;
}

QCoro::Task<int> answer() { co_return 42; }

} // namespace

TEST_F(GlobalStateTest, SafeRunLogsAndReportsAFailureAndGivesNone)
{
    bool ended = false;
    SafeRunOptions options;
    options.onEnd = [&] { ended = true; };
    const std::optional<int> result =
        runTask(state().safeRun([] { return failWith(QStringLiteral("boom")); }, options));
    EXPECT_FALSE(result);
    EXPECT_TRUE(ended);
    // The line is made of title, message and trace: a missing title reads null, and a missing
    // trace leaves nothing after the comma.
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("[APP] null ===> boom, ")});
    EXPECT_EQ(queue.shown, QStringList{QStringLiteral("boom")});
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A success gives the result; an error with its own stack trace logs it.
    EXPECT_EQ(runTask(state().safeRun([] { return answer(); })), 42);
    SafeRunOptions titled;
    titled.title = QStringLiteral("script");
    EXPECT_EQ(runTask(state().safeRun([] { return failWithStack(); }, titled)), std::nullopt);
    EXPECT_EQ(warnings().last(), QStringLiteral("[APP] script ===> bad script, at main (script:1)"));
}

TEST_F(GlobalStateTest, LoadingRunShowsADialogAndHoldsItsFlagMeanwhile)
{
    auto flag = loadingProvider()(LoadingTag::profiles);
    bool onDuringRun = false;
    runTask(state().loadingRun(
        [&] {
            // The flag is read inside the task, since it is off again soon after.
            onDuringRun = container->read(flag);
            return failWith(QStringLiteral("download failed"));
        },
        LoadingTag::profiles));
    EXPECT_TRUE(onDuringRun);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("tip"));
    EXPECT_EQ(dialogs.shown[0].body, QStringLiteral("download failed"));
    EXPECT_TRUE(queue.shown.isEmpty());
    // The flag need not be off the moment the task ends, so the check waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !container->read(flag); }, 20000));
}

// When the report itself fails (no window to show the dialog), onEnd still
// runs and that failure reaches the caller.
TEST_F(GlobalStateTest, AFailingReportReachesTheCaller)
{
    state().setDialogPresenter(nullptr);
    bool ended = false;
    SafeRunOptions options;
    // With silence off the failure is reported by dialog, and the presenter was just taken away.
    options.silence = false;
    options.onEnd = [&] { ended = true; };
    EXPECT_THROW(runTask(state().safeRun([] { return failWith(QStringLiteral("x")); }, options)), std::runtime_error);
    EXPECT_TRUE(ended);
}

TEST_F(GlobalStateTest, NotifierTextsAreNormalised)
{
    struct Case {
        const char* text;
        std::optional<QString> shown;
    };
    // Texts are trimmed and matched without regard to case. "Not initialized" alone is dropped,
    // while a longer text that holds it becomes the Chinese notice.
    const Case cases[] = {
        {" Service Disconnected ", std::nullopt},
        {"NOT INITIALIZED", std::nullopt},
        {"   ", std::nullopt},
        {"core NOT initialized yet", QStringLiteral("代理服务正在初始化，请稍后再试。")},
        {"  saved  ", QStringLiteral("saved")},
    };
    for (const auto& c : cases) {
        queue.shown.clear();
        state().showNotifier(QString::fromUtf8(c.text));
        EXPECT_EQ(queue.shown, c.shown ? QStringList{*c.shown} : QStringList{}) << c.text;
    }

    // Before the window is mounted nothing is shown.
    state().setStatusQueue(nullptr);
    state().showNotifier(QStringLiteral("early"));
    state().setStatusQueue(&queue);
    // The queue still holds the last case's text, so the early one was neither shown then nor kept
    // for later.
    EXPECT_EQ(queue.shown, QStringList{QStringLiteral("saved")});
}

TEST_F(GlobalStateTest, ShowMessageOffersItsButtonsAndGivesTheAnswer)
{
    MessageOptions noCancel;
    noCancel.cancelable = false;
    // The fake's answer stands for the pressed button: true for confirm, false for cancel, none
    // for a dismissed dialog.
    dialogs.answer = QVariant(true);
    EXPECT_EQ(runTask(state().showMessage(QStringLiteral("sure?"), noCancel)), true);
    ASSERT_EQ(dialogs.shown.last().buttons.size(), 1);
    EXPECT_EQ(dialogs.shown.last().buttons[0].label, QStringLiteral("Confirm"));

    MessageOptions named;
    named.title = QStringLiteral("Delete");
    named.cancelText = QStringLiteral("Keep");
    dialogs.answer = QVariant(false);
    EXPECT_EQ(runTask(state().showMessage(QStringLiteral("sure?"), named)), false);
    const auto& request = dialogs.shown.last();
    EXPECT_EQ(request.title, QStringLiteral("Delete"));
    // Cancel comes first; the confirm button keeps its default text because only the cancel text
    // was given.
    ASSERT_EQ(request.buttons.size(), 2);
    EXPECT_EQ(request.buttons[0].label, QStringLiteral("Keep"));
    EXPECT_EQ(request.buttons[1].label, QStringLiteral("Confirm"));

    dialogs.answer.reset(); // dismissed
    EXPECT_EQ(runTask(state().showMessage(QStringLiteral("sure?"))), std::nullopt);

    // The default texts are the current catalogue's.
    AppLocalizations::load(Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    runTask(state().showMessage(QStringLiteral("sure?")));
    // English is back before the checks, which look at the texts recorded while Chinese was
    // loaded.
    AppLocalizations::load(Locale{QStringLiteral("en"), {}, QString()});
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.shown.last().buttons[0].label, QStringLiteral("取消"));
    EXPECT_EQ(dialogs.shown.last().buttons[1].label, QStringLiteral("确定"));
}

TEST_F(GlobalStateTest, UserAgentIsTheUsersUnlessBlank)
{
    state().packageInfo.version = QStringLiteral("1.2.3");
    auto setUa = [&](std::optional<QString> ua) {
        container->update(patchClashConfigProvider(), [ua](PatchClashConfig p) {
            p.globalUa = ua;
            return p;
        });
    };
    setUa(QStringLiteral("   "));
    EXPECT_EQ(state().ua(), QStringLiteral("tovra/v1.2.3 Platform/windows"));
    setUa(std::nullopt);
    EXPECT_EQ(state().ua(), QStringLiteral("tovra/v1.2.3 Platform/windows"));
    setUa(QStringLiteral(" mine/2 "));
    EXPECT_EQ(state().ua(), QStringLiteral("mine/2"));

    // Profile downloads send it.
    LoopbackHttpServer server;
    // The agent set last, mine/2, must reach the request's header.
    server.answer(200, {}, "x");
    runTask(request().getFileResponseForUrl(server.url("/")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].head.contains("User-Agent: mine/2\r\n"));
}

TEST_F(GlobalStateTest, OpenUrlOpensOnlyWebAddressesWithAHost)
{
    // Three have another scheme, two are web addresses without a host, and one has no scheme at
    // all.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "http://", "https:///path", "not a url", "ftp://example.com/"}) {
        EXPECT_THROW(runTask(state().openUrl(QString::fromUtf8(bad))), std::invalid_argument) << bad;
    }
    // A refused address must not have reached the launcher before the exception.
    EXPECT_TRUE(launcher.opened.isEmpty());
    runTask(state().openUrl(QStringLiteral("https://example.com/pay?x=1")));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl(QStringLiteral("https://example.com/pay?x=1")));
}
