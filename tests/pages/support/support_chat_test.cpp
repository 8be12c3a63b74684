// The support chat: which address it opens, the texts for a browser that
// cannot start or a page that fails, and the dialog state's answer to what
// the browser reports, with the 3 s error wait on a timer the test fires.
#include "pages/tovra/brand/client_config_for_messages.h"
#include "pages/tovra/support/support_chat.h"
#include "pages/tovra/support/support_web_dialog_state.h"

#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::brand;
using namespace tovra::pages::support;
using namespace Qt::StringLiterals;

namespace {

TEST(SupportChat, AddressFromTheClientSettings)
{
    struct Case {
        std::optional<QString> configured;
        QString address;
        bool openable;
    };
    const Case cases[] = {
        {std::nullopt, defaultSupportUrl, true},
        {u"   "_s, defaultSupportUrl, true},
        {u"chat.example.com/widget"_s, defaultSupportUrl, true},
        {u"https://chat.example.com/widget has space"_s, defaultSupportUrl, true},
        {u"  HTTPS://Chat.Example.COM/a/../widget?website_token=abc  "_s,
         u"https://chat.example.com/widget?website_token=abc"_s, true},
        {u"http://127.0.0.1:8080/chat"_s, u"http://127.0.0.1:8080/chat"_s, true},
        // An address with a scheme is taken, but only http and https with a
        // host are ever shown or opened.
        {u"javascript:alert(1)"_s, u"javascript:alert(1)"_s, false},
        {u"file:///etc/passwd"_s, u"file:///etc/passwd"_s, false},
        {u"https:///no-host"_s, u"https:///no-host"_s, false},
    };
    const GatewayClientConfig before = activeClientConfigForMessages();
    for (const Case& c : cases) {
        GatewayClientConfig config;
        config.supportUrl = c.configured;
        setActiveClientConfigForMessages(config);
        EXPECT_EQ(supportUrlWithContext(), c.address) << c.configured.value_or(u"(none)"_s).toStdString();
        EXPECT_EQ(isOpenableSupportAddress(c.address), c.openable) << c.address.toStdString();
    }
    setActiveClientConfigForMessages(before);

    // The default is an https address of the chat page with a 24-character token.
    const QUrl fallback(defaultSupportUrl);
    EXPECT_EQ(fallback.scheme(), u"https"_s);
    EXPECT_EQ(fallback.path(), u"/widget"_s);
    const QString token = QUrlQuery(fallback).queryItemValue(u"website_token"_s);
    EXPECT_EQ(token.size(), 24);
    EXPECT_TRUE(
        std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }));
}

TEST(SupportChat, ErrorTexts)
{
    EXPECT_EQ(windowsWebViewInitError(u"  The WebView2 Runtime is missing "_s),
              u"在线客服组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s);
    EXPECT_EQ(windowsWebViewInitError(u"module not installed"_s), u"在线客服组件初始化失败，请稍后重试。"_s);

    struct Case {
        int domain, code;
        QString text;
    };
    const QString unreachable = u"在线客服暂时无法连接，请稍后重试。"_s;
    const Case cases[] = {
        {2, -102, unreachable},                                   // refused
        {2, -106, unreachable},                                   // offline
        {2, -109, unreachable},                                   // address unreachable
        {2, -118, u"在线客服连接超时，请稍后重试。"_s},           // timed out
        {6, -1, u"在线客服域名解析失败，请检查网络后重试。"_s},   // DNS domain
        {2, -105, u"在线客服域名解析失败，请检查网络后重试。"_s}, // name not resolved
        {3, -202, u"在线客服页面加载异常，请刷新或稍后重试。"_s}, // certificate
        {4, 500, u"在线客服页面加载异常，请刷新或稍后重试。"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(supportLoadErrorText(webErrorStatusOf(c.domain, c.code)), c.text) << c.domain << " " << c.code;
}

// A timer the test fires by hand.
struct ManualTimer final : OneShotTimer {
    std::function<void()>* pending;
    explicit ManualTimer(std::function<void()>* slot) : pending(slot) {}
    void start(std::chrono::milliseconds, std::function<void()> onTimeout) override { *pending = std::move(onTimeout); }
    void stop() override { *pending = nullptr; }
};

struct SupportDialogStateTest : ::testing::Test {
    std::function<void()> pending;
    std::unique_ptr<SupportWebDialogState> make(const QString& address = u"https://chat.example.com/widget"_s,
                                                bool browser = true)
    {
        return std::make_unique<SupportWebDialogState>(address, browser, std::make_unique<ManualTimer>(&pending));
    }
    void elapse()
    {
        ASSERT_TRUE(pending) << "no error wait is running";
        std::function<void()> fire = std::exchange(pending, nullptr);
        fire();
    }
};

TEST_F(SupportDialogStateTest, ProgressThroughALoad)
{
    auto state = make();
    EXPECT_EQ(state->pageAddress(), u"https://chat.example.com/widget"_s);
    EXPECT_FALSE(state->initialised());
    EXPECT_EQ(state->progress(), 0);
    state->pageCreated();
    EXPECT_TRUE(state->initialised());
    EXPECT_EQ(state->progress(), 10);
    state->loadingStarted();
    EXPECT_EQ(state->progress(), 35);
    state->loadingStopped();
    EXPECT_EQ(state->progress(), 35);
    state->loadingCompleted();
    EXPECT_EQ(state->progress(), 100);
    EXPECT_EQ(state->errorText(), QString());
    // A stop the browser reports after the page completed leaves it shown;
    // a new load starts over.
    state->loadingStopped();
    EXPECT_EQ(state->progress(), 100);
    state->loadingStarted();
    EXPECT_EQ(state->progress(), 35);
    state->loadingStopped();
    EXPECT_EQ(state->progress(), 35);
}

TEST_F(SupportDialogStateTest, ALoadErrorShowsOnlyWhenThePageDoesNotCompleteWithinTheWait)
{
    // Completed within the wait: no error, and the wait is cancelled.
    auto recovered = make();
    recovered->pageCreated();
    recovered->loadFailed(2, -102);
    EXPECT_EQ(recovered->errorText(), QString()) << "not before the wait";
    recovered->loadingCompleted();
    EXPECT_FALSE(pending);
    EXPECT_EQ(recovered->errorText(), QString());
    EXPECT_EQ(recovered->progress(), 100);

    // Not completed: the error replaces the page and stays through a new load...
    auto failed = make();
    QSignalSpy changes(failed.get(), &SupportWebDialogState::changed);
    failed->pageCreated();
    failed->loadFailed(2, -102);
    failed->loadFailed(2, -118); // a later error restarts the wait with its text
    elapse();
    EXPECT_EQ(failed->errorText(), u"在线客服连接超时，请稍后重试。"_s);
    EXPECT_GE(changes.size(), 2);
    failed->loadingStarted();
    EXPECT_EQ(failed->errorText(), u"在线客服连接超时，请稍后重试。"_s);
    // ...until a navigation completes.
    failed->loadingCompleted();
    EXPECT_EQ(failed->errorText(), QString());

    // A state that goes while the wait runs leaves nothing behind.
    auto gone = make();
    gone->pageCreated();
    gone->loadFailed(6, -105);
    gone.reset();
    EXPECT_FALSE(pending);
}

TEST_F(SupportDialogStateTest, UnusableAddressesAndMissingBrowsersShowNoPage)
{
    auto scripted = make(u"javascript:alert(1)"_s);
    EXPECT_EQ(scripted->pageAddress(), QString());
    EXPECT_FALSE(scripted->openable());
    EXPECT_EQ(scripted->errorText(), unusableSupportAddressText);
    scripted->pageCreated();
    EXPECT_FALSE(scripted->initialised());
    scripted->openExternally(); // opens nothing (nothing to observe but no crash)

    auto noBrowser = make(u"https://chat.example.com/widget"_s, false);
    EXPECT_EQ(noBrowser->pageAddress(), QString());
    EXPECT_TRUE(noBrowser->openable());
    EXPECT_FALSE(noBrowser->browserAvailable());

    auto broken = make();
    broken->pageFailed(u"WebView2 not found"_s);
    EXPECT_EQ(broken->errorText(), u"在线客服组件初始化失败，请安装或修复 Microsoft Edge WebView2 Runtime 后重试。"_s);
}

} // namespace
