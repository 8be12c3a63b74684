// The application view: connectivity, the profile auto-update timer and the
// deep-link offer.
#include "actions/app_container.h"
#include "app_log.h"
#include "app_view/application_view.h"
#include "l10n/app_localizations.h"
#include "l10n/current_app_localizations.h"
#include "l10n/message_facility.h"
#include "providers/settings_cells.h"
#include "platform/single_instance/link_manager.h"
#include "preferences/preferences.h"
#include "providers/app_state_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "support/fake_desktop.h"
#include "support/fake_protected_storage.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the application view through its public entry points: connectivity changes, the
// auto-update timer, links handed to the link manager, and the language setting. Results are read
// from the container's cells, the captured log, fake dialog presenters and the current message
// catalogue. The global state, the link manager and the loaded catalogue are shared by the whole
// process, so a test that puts a local presenter or another language there takes it back before it
// ends. Tests that need their own overrides or a fresh start build a second container and view
// beside the fixture's.
class ApplicationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process-wide state installs its log sink when first made: before
        // a test's own.
        (void)globalState();
        // The texts compared later, such as the dialog's title, are the English ones.
        AppLocalizations::load(Locale{u"en"_s, {}, {}});
        cells = createStateContainer(AppState{}, Config{}, {CellOverride::value(preferencesProvider(), &prefs)});
        view = std::make_unique<ApplicationView>(*cells);
        view->setLocalIpUpdate([this] { ++localIpUpdates; });
    }
    qint64 checkIpNum() { return cells->read(checkIpNumProvider()); }

    FakeProtectedStorage secrets;
    Preferences prefs{nullptr, secrets};
    std::unique_ptr<StateContainer> cells;
    std::unique_ptr<ApplicationView> view;
    int localIpUpdates = 0;
};

} // namespace

// What counts is whether the presence of a VPN differs from the event before, not whether there is
// one. The third event brings the VPN and raises nothing, the fourth still has it and raises by 1,
// and the fifth loses it and raises nothing.
TEST_F(ApplicationViewTest, ConnectivityRaisesTheCheckUnlessAVpnAppearedOrWent)
{
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    const struct {
        QStringList kinds;
        qint64 raised;
        QString logged;
    } events[] = {
        {{u"wifi"_s}, 1, u"connectivityChanged [wifi]"_s},
        {{u"wifi"_s}, 1, u"connectivityChanged [wifi]"_s},
        {{u"wifi"_s, u"vpn"_s}, 0, u"connectivityChanged [wifi, vpn]"_s},
        {{u"wifi"_s, u"vpn"_s}, 1, u"connectivityChanged [wifi, vpn]"_s},
        {{}, 0, u"connectivityChanged []"_s},
    };
    int n = 0;
    for (const auto& event : events) {
        SCOPED_TRACE(n);
        const qint64 before = checkIpNum();
        // Emptied for each event, so the comparison below also proves that exactly one line was
        // logged.
        log.lines.clear();
        view->connectivityChanged(event.kinds);
        EXPECT_EQ(checkIpNum() - before, event.raised);
        EXPECT_EQ(log.lines, QStringList{u"[APP] "_s + event.logged});
        // The local address is refreshed on every event, also on those that leave the check alone.
        EXPECT_EQ(localIpUpdates, ++n);
    }
}

TEST_F(ApplicationViewTest, TheAutoUpdateIsArmedAgainAfterEveryRunAlsoAFailedOne)
{
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    int runs = 0;
    view->setAutoUpdateInterval(std::chrono::milliseconds(20));
    view->setAutoUpdateRun([&runs]() -> QCoro::Task<void> {
        // This lambda has no co_await or co_return of its own, so it is a plain function: the
        // first run throws straight from the call, before there is a task to await. The later runs
        // return a task that completes.
        if (++runs == 1)
            throw std::runtime_error("offline");
        return []() -> QCoro::Task<void> { co_return; }();
    });
    runTask(view->start(AttachHooks{}));
    EXPECT_TRUE(view->autoUpdatePending());
    // Three runs need the timer armed again twice: once after the failed run and once after a good
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs >= 3; }, 20000));
    EXPECT_TRUE(log.has(u"autoUpdateProfiles ===> offline"_s)) << log.lines.join(u"\n"_s).toStdString();
    // Waited for, since the third run may be seen before the timer is armed again after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->autoUpdatePending(); }, 20000));
}

TEST_F(ApplicationViewTest, AnInstallConfigLinkOffersTheDecodedUrlAndCancelAddsNothing)
{
    FakeDialogPresenter dialogs;
    // The answer given to the offer: declined.
    dialogs.answer = QVariant(false);
    globalState().setDialogPresenter(&dialogs);
    runTask(view->start(AttachHooks{}));

    platform::linkManager()->receive(u"tovra://install-config?url=https%3A%2F%2Fexample.org%2Fsub%3Fa%3D1%26b%3D2"_s);
    // This link and the next must offer nothing: one has another action, the other no url
    // parameter.
    platform::linkManager()->receive(u"tovra://other?url=https%3A%2F%2Fexample.org%2Fx"_s);
    platform::linkManager()->receive(u"tovra://install-config?x=1"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 20000));
    // Leaves time for a wrong second offer to appear before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().title, u"Add Profile"_s);
    // The address is decoded once as a whole: %26 becomes the & between a=1 and b=2 and does not
    // cut the url parameter short. The spaces in the pattern show that nothing is added to either
    // end.
    EXPECT_TRUE(dialogs.shown.first().body.contains(u" https://example.org/sub?a=1&b=2 "_s));
    // The presenter is a local of this test, so the global state must let go of it first.
    globalState().setDialogPresenter(nullptr);
}

TEST_F(ApplicationViewTest, ABurstOfLinksShowsOneOfferAtATimeAndTheNewestFewWait)
{
    GlobalState state;
    state.markAttached();
    AppLog log(state);
    HeldDialogPresenter dialogs;
    globalState().setDialogPresenter(&dialogs);
    runTask(view->start(AttachHooks{}));
    auto link = [](int n) { return u"tovra://install-config?url=https%3A%2F%2Fa.test%2F"_s + QString::number(n); };
    // The closing space keeps number 1 from matching 10 or 100.
    auto offers = [&](int n) {
        return dialogs.shown.last().body.contains(u" https://a.test/"_s + QString::number(n) + u' ');
    };

    // Link 0 comes twice, here and as the first of the loop, so that a repeat of the address on
    // offer is tested too.
    platform::linkManager()->receive(link(0));
    for (int i = 0; i < 300; ++i)
        platform::linkManager()->receive(link(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.open == 1; }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(offers(0));
    // One line for the whole burst, not one for each dropped link.
    EXPECT_EQ(log.lines.filter(u"the oldest waiting are dropped"_s).size(), 1) << log.lines.join(u"\n"_s).toStdString();

    // Answered one by one: the first, then the newest links, which waited,
    // in the order they came (the same address again was no second offer);
    // the older ones made room for them.
    const int firstWaiting = 300 - ApplicationView::maxWaitingOffers;
    for (int n = 1; n <= ApplicationView::maxWaitingOffers; ++n) {
        dialogs.closeAll();
        // The first offer plus n later ones have been shown, and just one is open at a time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown.size() == n + 1 && dialogs.open == 1; }, 20000)) << n;
        EXPECT_TRUE(offers(firstWaiting + n - 1)) << dialogs.shown.last().body.toStdString();
    }
    dialogs.closeAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.open == 0; }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(dialogs.shown.size(), 1 + ApplicationView::maxWaitingOffers);

    // A later link is offered, also one that made room before.
    platform::linkManager()->receive(link(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.open == 1; }, 20000));
    EXPECT_TRUE(offers(1));
    dialogs.closeAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.open == 0; }, 20000));
    globalState().setDialogPresenter(nullptr);
}

TEST_F(ApplicationViewTest, WithoutAMountedPageStackTheRunEndsAtOnceWithCodeZero)
{
    for (const bool mounted : {false, true}) {
        SCOPED_TRACE(mounted);
        // Declared before the container, whose process end writes to it by reference.
        QList<int> endCodes;
        auto run = createStateContainer(
            AppState{}, Config{},
            {CellOverride::value(preferencesProvider(), &prefs),
             CellOverride::value(processEndProvider(), ProcessEnd([&endCodes](int code) { endCodes.append(code); }))});
        ApplicationView app(*run);
        app.setNavigatorMounted([mounted] { return mounted; });
        runTask(app.start(AttachHooks{}));
        // Without the page stack, start itself leads to the end, with code 0; with it no end is
        // asked for.
        EXPECT_EQ(endCodes, mounted ? QList<int>{} : QList<int>{0});
        // Nothing after the first frame starts without the page stack.
        EXPECT_EQ(app.autoUpdatePending(), mounted);
    }
}

TEST_F(ApplicationViewTest, TheCatalogueFollowsTheLanguageSettingElseThePlatforms)
{
    // The platform's preferred locales count only while the setting names
    // none, resolved against the offered locales as the shell's texts are:
    // never a catalogue the shell does not speak.
    struct Step {
        // No value means that the setting names no language and the platform's list decides.
        std::optional<QString> setting;
        QString tip;
        QString current;
    };
    struct Case {
        QList<Locale> platform;
        QList<Step> steps;
    };
    const Locale zhCN{u"zh"_s, {}, u"CN"_s}, enUS{u"en"_s, {}, u"US"_s}, jaJP{u"ja"_s, {}, u"JP"_s};
    // The first platform locale with an offered language wins: Japanese then English gives en.
    // With no match at all, as for C or Japanese alone, the result is zh_CN. An explicit setting
    // overrides the list, and clearing it returns to the platform's choice.
    const Case cases[] = {
        {{zhCN},
         {{std::nullopt, u"提示"_s, u"zh_CN"_s},
          {u"en"_s, u"tip"_s, u"en"_s},
          {u"zh_CN"_s, u"提示"_s, u"zh_CN"_s},
          {u"en"_s, u"tip"_s, u"en"_s},
          {std::nullopt, u"提示"_s, u"zh_CN"_s}}},
        {{enUS}, {{std::nullopt, u"tip"_s, u"en"_s}, {u"zh_TW"_s, u"提示"_s, u"zh_TW"_s}}},
        {{Locale{u"C"_s, {}, {}}}, {{std::nullopt, u"提示"_s, u"zh_CN"_s}}},
        {{jaJP, enUS}, {{std::nullopt, u"tip"_s, u"en"_s}}},
        {{jaJP}, {{std::nullopt, u"提示"_s, u"zh_CN"_s}}},
    };
    for (const Case& c : cases) {
        // A fresh container for each case, so no language setting carries over from the case
        // before.
        auto run = createStateContainer(AppState{}, Config{}, {CellOverride::value(preferencesProvider(), &prefs)});
        ApplicationView app(*run);
        app.followAppearance(c.platform);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(c.platform.first().toString().toStdString() + ", setting "
                         + step.setting.value_or(u"none"_s).toStdString());
            run->update(appSettingProvider(), [&](AppSettingProps props) {
                props.locale = step.setting;
                return props;
            });
            EXPECT_EQ(currentAppLocalizations().tip(), step.tip);
            // The message facility must follow along with the catalogue, or dates and plurals
            // could be in another language than the texts.
            EXPECT_EQ(messageFacility().currentLocale(), std::optional<QString>(step.current));
        }
    }
    // The catalogue outlives this test, so English is put back.
    AppLocalizations::load(Locale{u"en"_s, {}, {}});
}
