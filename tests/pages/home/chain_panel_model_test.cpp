// The chain panel's form object: when it starts again from the saved
// settings, what it shows, and what a save hands on or reports.
#include "pages/tovra/home/chain_panel_model.h"

#include "pages/common/test_page_context.h"
#include "providers/global_state.h"
#include "support/fake_desktop.h"

#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::pages::home;
using namespace Qt::StringLiterals;

namespace {

// Drives the form model directly, with no QML scene. Saved settings go in through setInitial(),
// edits through the setters, and results are read from the getters, from the object apply()
// returns, or from the messages in `queue`. The queue is registered globally for one test and
// taken out again at its end. Members are destroyed in reverse order, so the model goes first and
// the queue last.
struct ChainPanelModelTest : ::testing::Test {
    ChainPanelModelTest()
    {
        globalState().setStatusQueue(&queue);
        context.adopt(model);
    }
    ~ChainPanelModelTest() override { globalState().setStatusQueue(nullptr); }

    // Each call makes a new object that the test owns, so two calls give equal values under
    // different identities. The password has a space at both ends to show whether anything trims
    // it.
    static std::unique_ptr<ChainSettingsObject> object(bool enabled, std::optional<QString> entry = u"HK 01"_s,
                                                       TovraChainState effect = TovraChainState::applied)
    {
        TovraChainSettings s;
        s.enabled = enabled;
        s.entry = std::move(entry);
        s.protocol = TovraChainProtocol::http;
        s.server = u"proxy.example"_s;
        s.port = 3128;
        s.username = u"alice"_s;
        s.password = u" secret "_s;
        return std::make_unique<ChainSettingsObject>(s, nullptr, effect);
    }
    static QStringList fields(const ChainPanelModel& m)
    {
        return {m.protocol(), m.server(), m.port(), m.username(), m.password()};
    }

    test::FakeStatusQueue queue;
    // The page's context, with the run's frame: its messages reach `queue`.
    test::TestPageContext context;
    ChainPanelModel model;
};

TEST_F(ChainPanelModelTest, TypedTextSurvivesTheSameObjectAndYieldsToAnotherOne)
{
    EXPECT_EQ(fields(model), (QStringList{u"socks5"_s, {}, {}, {}, {}})) << "an empty form before any settings";
    EXPECT_EQ(model.statusText(), u"待配置"_s);

    auto first = object(true);
    QSignalSpy servers(&model, &ChainPanelModel::serverChanged);
    model.setInitial(first.get());
    EXPECT_EQ(fields(model), (QStringList{u"http"_s, u"proxy.example"_s, u"3128"_s, u"alice"_s, u" secret "_s}));
    // Replacing the whole form announces the server once.
    EXPECT_EQ(servers.size(), 1);

    model.setServer(u"typed.example"_s);
    model.setProtocol(u"socks5"_s);
    model.setInitial(first.get()); // a rebuild hands the same object again
    EXPECT_EQ(model.server(), u"typed.example"_s);
    EXPECT_EQ(model.protocol(), u"socks5"_s);

    // Identity decides, not value: comparing the settings would miss this reset.
    auto equal = object(true); // equal by value, a different object
    model.setInitial(equal.get());
    EXPECT_EQ(model.server(), u"proxy.example"_s) << "a different object replaces what was typed";
    EXPECT_EQ(model.protocol(), u"http"_s);

    // The owner dropping its object leaves the form as it was.
    model.setPort(u"1"_s);
    // Once the object is destroyed, initial() reads null without a call. The explicit null after
    // it must not count as another object: the typed port stays, and saved() still answers from
    // the model's own copy.
    equal.reset();
    EXPECT_EQ(model.initial(), nullptr);
    model.setInitial(nullptr);
    EXPECT_EQ(model.port(), u"1"_s);
    EXPECT_EQ(model.saved().server, u"proxy.example"_s);
}

TEST_F(ChainPanelModelTest, ShowsTheStatusAndEntryOfTheSavedSettingsNotOfTheForm)
{
    // Server and port are filled in here, so the missing entry alone makes the status 待配置.
    auto off = object(false, std::nullopt);
    model.setInitial(off.get());
    EXPECT_EQ(model.statusText(), u"待配置"_s) << "no entry yet";
    EXPECT_EQ(model.entryLabel(), u"未选择，回到首页选择一个节点"_s);
    EXPECT_FALSE(model.hasEntry());

    QSignalSpy shown(&model, &ChainPanelModel::shownChanged);
    // The suggestion is trimmed but keeps its flag as the entry's name. Only the label is
    // rewritten: the flag becomes HK and a space goes before 01.
    model.setSuggestedEntry(u"  🇭🇰 香港01 "_s);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(model.currentEntry(), u"🇭🇰 香港01"_s);
    EXPECT_EQ(model.entryLabel(), u"HK 香港 01"_s);
    EXPECT_EQ(model.statusText(), u"已配置"_s);
    EXPECT_TRUE(model.statusPositive());

    // Either value would make a save fail, yet the status still judges the saved proxy.example and
    // 3128.
    model.setServer(u"   "_s);
    model.setPort(u"0"_s);
    EXPECT_EQ(model.statusText(), u"已配置"_s) << "what the form holds does not count";

    auto on = object(true);
    model.setInitial(on.get());
    EXPECT_EQ(model.statusText(), u"已生效"_s);
    EXPECT_EQ(model.currentEntry(), u"HK 01"_s) << "the saved entry wins over the suggestion";
    // Ready, but the configuration the core took lacks the chain.
    auto group = object(true, u"自动选择"_s, TovraChainState::entryIsGroup);
    model.setInitial(group.get());
    EXPECT_EQ(model.statusText(), u"未生效"_s);
    EXPECT_FALSE(model.statusPositive());

    // What QML may hand over for "none".
    for (const QVariant& none :
         {QVariant(), QVariant::fromValue(nullptr), QVariant(42), QVariant(QStringList{u"x"_s})}) {
        // A valid suggestion goes in first each round, so that the next call has something to
        // clear.
        model.setSuggestedEntry(u"x"_s);
        model.setSuggestedEntry(none);
        EXPECT_FALSE(model.suggestedEntry().isValid()) << none.typeName();
    }
    // Matching is case-sensitive: SOCKS5 is refused just like ftp, and the http from `group`
    // stays.
    model.setProtocol(u"SOCKS5"_s);
    model.setProtocol(u"ftp"_s);
    EXPECT_EQ(model.protocol(), u"http"_s) << "unknown protocols are ignored";
}

TEST_F(ChainPanelModelTest, ApplyReportsTheFirstFailureOrHandsOnNewSettings)
{
    // Server and port are valid, so the entry is the only thing apply() can refuse.
    auto on = object(true, std::nullopt);
    model.setInitial(on.get());
    EXPECT_EQ(model.apply(), nullptr);
    EXPECT_EQ(queue.shown, QStringList{u"请先在首页节点选择入口节点"_s});

    model.setSuggestedEntry(u"HK 01"_s);
    // Trimmed, this is still above 65535, the highest port.
    model.setPort(u" 99999 "_s);
    EXPECT_EQ(model.apply(), nullptr);
    EXPECT_EQ(queue.shown.last(), u"落地代理端口不正确"_s);
    EXPECT_EQ(model.port(), u" 99999 "_s) << "what was typed stays";

    // Port and username lose their outer spaces on the way out; in a password spaces may be meant,
    // so it passes unchanged.
    model.setPort(u" 8080 "_s);
    model.setUsername(u" bob "_s);
    model.setPassword(u" p a s s "_s);
    // The caller owns what apply() returns, hence the unique_ptr.
    const std::unique_ptr<ChainSettingsObject> result(model.apply());
    ASSERT_TRUE(result);
    EXPECT_EQ(queue.shown.size(), 2) << "a successful save shows nothing itself";
    EXPECT_NE(result.get(), on.get());
    const TovraChainSettings& s = result->settings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.entry, u"HK 01"_s);
    EXPECT_EQ(s.protocol, TovraChainProtocol::http);
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(s.username, u"bob"_s);
    EXPECT_EQ(s.password, u" p a s s "_s);
    EXPECT_TRUE(result->ready());
    // The saved port is still 3128 after a save with 8080; only another setInitial() would change
    // it.
    EXPECT_EQ(model.saved(), on->settings()) << "the form itself stores nothing";
}

TEST_F(ChainPanelModelTest, ThePasswordReachesNoPropertyOrTextForm)
{
    auto on = object(true);
    // Counting from 0 includes the properties inherited from QObject. A value that has no text
    // form reads as an empty string and passes.
    const QMetaObject* meta = on->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        EXPECT_NE(meta->property(i).read(on.get()).toString(), u" secret "_s) << meta->property(i).name();
    // Searched without its spaces, so a trimmed password would be found as well.
    EXPECT_FALSE(toString(on->settings()).contains(u"secret"_s));
}

} // namespace
