// A page's backend finds the context its QML engine, or the shell state that
// owns it, was given, also through the object that owns it, and shows its
// messages in that context's frame; outside any engine, or in an engine
// given no context, it has no frame: its requests are refused, and nothing
// reaches the run's message queue.
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/account/tovra_shell_state.h"
#include "pages/tovra/home/chain_panel_model.h"

#include "pages/common/recording_frame.h"
#include "providers/global_state.h"
#include "shell_gateway_fixture.h"
#include "support/fake_desktop.h"
#include "support/run_task.h"
#include "views/qml_singleton.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class PageContextTest : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        services = std::make_unique<pages::account::TovraShellServices>(*client, *sessions, frame);
        provideSingleton(engine, *services);
        globalState().setStatusQueue(&toasts);
    }
    void TearDown() override { globalState().setStatusQueue(nullptr); }

    // An object QML made in `in`.
    std::unique_ptr<QObject> madeByQml(QQmlEngine& in)
    {
        QQmlComponent component(&in);
        component.setData("import QtQml\nQtObject {}", QUrl());
        return std::unique_ptr<QObject>(component.create());
    }

    QQmlEngine engine;
    RecordingFrame frame;
    FakeStatusQueue toasts;
    std::unique_ptr<pages::account::TovraShellServices> services;
};

TEST_F(PageContextTest, AnObjectFindsTheContextOfTheEngineThatMadeItOrItsOwner)
{
    const std::unique_ptr<QObject> made = madeByQml(engine);
    ASSERT_TRUE(made);
    QObject child(made.get());
    QObject outside;
    pages::account::TovraShellState shell;
    shell.setServices(services.get());
    QObject flow(&shell);
    pages::account::TovraShellState bareShell;
    QObject flowWithout(&bareShell);
    QQmlEngine bare;
    const std::unique_ptr<QObject> madeByBare = madeByQml(bare);
    ASSERT_TRUE(madeByBare);

    struct Case {
        const char* name;
        const QObject* object;
        pages::account::TovraShellServices* context;
    };
    const Case cases[] = {
        {"made by the engine", made.get(), services.get()},
        {"owned by what the engine made", &child, services.get()},
        {"outside any engine", &outside, nullptr},
        {"owned by a shell state handed the context", &flow, services.get()},
        {"owned by a shell state handed none", &flowWithout, nullptr},
        {"made by an engine given no context", madeByBare.get(), nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::account::TovraShellServices::of(c.object), c.context);
        EXPECT_EQ(&pages::account::TovraShellServices::frameOf(c.object),
                  c.context ? static_cast<PageFrame*>(&frame) : &frame::absentFrame());
    }
}

TEST_F(PageContextTest, ABackendShowsItsMessagesInItsContextsFrame)
{
    // The chain panel refuses a form without a server, in a transient message.
    pages::home::ChainPanelModel inEngine;
    QQmlEngine::setContextForObject(&inEngine, engine.rootContext());
    EXPECT_EQ(inEngine.apply(), nullptr);
    EXPECT_EQ(frame.notices, QStringList{u"请填写落地代理服务器"_s});
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Made on its own, it has no frame: the message is refused, and the
    // run's queue hears nothing of it.
    pages::home::ChainPanelModel alone;
    EXPECT_EQ(alone.apply(), nullptr);
    EXPECT_EQ(frame.notices.size(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// The frame of a page given none does nothing it is asked, and says so in
// what it answers: a message is dismissed, a dialog and an address fail.
TEST_F(PageContextTest, TheAbsentFrameRefusesEveryRequest)
{
    PageFrame& absent = frame::absentFrame();
    absent.showNotifier(u"hello"_s);
    EXPECT_EQ(runTask(absent.showMessage(u"question"_s, MessageOptions{})), std::nullopt);
    // The failures are the tasks' outcomes, not thrown at the call.
    auto dialog = absent.showCommonDialog(platform::DialogRequest{});
    auto opening = absent.openUrl(u"https://example.com/"_s);
    EXPECT_THROW(runTask(std::move(dialog)), std::runtime_error);
    EXPECT_THROW(runTask(std::move(opening)), std::runtime_error);
    runTask(absent.openUrlReported(u"https://example.com/"_s));
    EXPECT_EQ(absent.cells(), nullptr);
    EXPECT_TRUE(absent.appVersion().isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

} // namespace
