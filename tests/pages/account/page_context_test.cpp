// A page's backend finds the context its QML engine was given, also through
// the object that owns it, and shows its messages in that context's frame;
// outside any engine, or in an engine given no context, the run's frame.
#include "pages/tovra/account/tovra_shell_services.h"
#include "pages/tovra/home/chain_panel_model.h"

#include "providers/global_state.h"
#include "shell_gateway_fixture.h"
#include "support/fake_desktop.h"
#include "views/qml_singleton.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// A frame that records what pages ask of it.
class RecordingFrame : public PageFrame {
public:
    void showNotifier(const QString& text, platform::MessageKind) override { notices.append(text); }
    QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions) override
    {
        notices.append(text);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest) override { co_return std::nullopt; }
    QCoro::Task<void> openUrl(QString) override { co_return; }
    QCoro::Task<void> openUrlReported(QString) override { co_return; }
    StateContainer* cells() const override { return nullptr; }
    QString appVersion() const override { return u"9.9.9"_s; }
    QString coreDigest() const override { return {}; }

    QStringList notices;
};

class PageContextTest : public ShellGatewayFixture {
protected:
    void SetUp() override
    {
        ShellGatewayFixture::SetUp();
        services = std::make_unique<pages::account::TovraShellServices>(*client, *sessions);
        services->setFrame(&frame);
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
        {"made by an engine given no context", madeByBare.get(), nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::account::TovraShellServices::of(c.object), c.context);
        EXPECT_EQ(&pages::account::TovraShellServices::frameOf(c.object),
                  c.context ? static_cast<PageFrame*>(&frame) : &frame::runFrame());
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

    // Made on its own, it has only the run's frame.
    pages::home::ChainPanelModel alone;
    EXPECT_EQ(alone.apply(), nullptr);
    EXPECT_EQ(frame.notices.size(), 1);
    EXPECT_EQ(toasts.shown, QStringList{u"请填写落地代理服务器"_s});
}

} // namespace
