/*
 * Checks how an update record becomes a dialog, a set of flags and an opened link. The plain tests
 * call the text, date and number helpers directly; the fixture's tests run the common action
 * against a scripted dialog presenter and a recording launcher, which SetUp registers in the
 * global state. A listener keeps the changes of the visible flag, so a case can check how it moved
 * and not just where it ended. A forced prompt comes back after it is confirmed, so a script that
 * has run out of answers throws to end the loop.
 */
#include "actions/common_action.h"
#include "actions/update_prompt.h"
#include "actions_fixture.h"
#include "l10n/app_localizations.h"
#include "providers/global_state.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the prompts from a script and records them; once the script is used
// up it fails, which ends a forced prompt's loop.
class ScriptedDialogs final : public platform::DialogPresenter {
public:
    // The request is recorded before the answer is looked up, so the call that throws counts as
    // shown too. Nothing here suspends, so the caller runs on at once to its next wait.
    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override
    {
        shown.append(request);
        shownAt.append(clock.elapsed());
        visibleWhenShown.append(visible ? visible() : false);
        if (answers.isEmpty())
            throw std::runtime_error("closed");
        co_return answers.takeFirst();
    }
    QList<std::optional<QVariant>> answers;
    QList<platform::DialogRequest> shown;
    QList<qint64> shownAt;
    QList<bool> visibleWhenShown;
    std::function<bool()> visible;
    QElapsedTimer clock;
};

class UpdatePromptTest : public ActionsFixture {
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        // English fixes the translated labels that the cases compare; the Chinese texts they
        // expect appear under this locale too.
        AppLocalizations::load(Locale{u"en"_s, {}, QString()});
        globalState().setContainer(container.get());
        globalState().setDialogPresenter(&dialogs);
        globalState().setUrlLauncher(&launcher);
        dialogs.clock.start();
        dialogs.visible = [this] { return container->read(updatePromptVisibleProvider()); };
        container->listen(updatePromptVisibleProvider(), &owner,
                          [this](bool, bool next) { visibleHistory.append(next); });
    }
    // The global state holds plain pointers to members of this fixture, so they are cleared before
    // the members go.
    void TearDown() override
    {
        globalState().setDialogPresenter(nullptr);
        globalState().setUrlLauncher(nullptr);
        globalState().setContainer(nullptr);
    }
    CommonAction& action() { return container->notifier(commonActionProvider()); }

    static Json forcedRecord()
    {
        return Json{{"tag_name", "v2.0.0"},      {"body", "- faster\n- fixes"}, {"html_url", "https://a.test/d"},
                    {"force_update", true},      {"remaining_seconds", 0},      {"min_supported", "1.5.0"},
                    {"current_version", "1.0.0"}};
    }

    ScriptedDialogs dialogs;
    FakeUrlLauncher launcher;
    QObject owner;
    // Filled by the listener with each new value; a case that shows no update prompt leaves it
    // empty.
    QList<bool> visibleHistory;
};

// A deadline counts only together with the service's time. In the row with "+08:00", midnight on 2
// January is 16:00 UTC on 1 January, equal to the service's time, so nothing remains and the text
// says that the deadline has come.
TEST(UpdateCountdown, FormsAndDeadlines)
{
    struct Case {
        Json record;
        // No text is expected where neither the remaining seconds nor a deadline with the
        // service's time can be read.
        std::optional<QString> text;
    };
    // 90061 s are 1 day, 1 hour, 1 minute and 1 second; once there are days the minutes are
    // dropped. 3700 s give 1 hour and 1 minute with 40 s cut off, 3630 s keep the zero minutes,
    // and zero or less counts as reached. Fractions are cut, text is trimmed and parsed, and a
    // number too large for an integer gives no text.
    const QList<Case> cases = {
        {{{"remaining_seconds", 90061}}, u"距离强制更新还有 1 天 1 小时"_s},
        {{{"remaining_seconds", 3700}}, u"距离强制更新还有 1 小时 1 分钟"_s},
        {{{"remaining_seconds", 3630}}, u"距离强制更新还有 1 小时 0 分钟"_s},
        {{{"remaining_seconds", 59}}, u"距离强制更新还有 0 分钟"_s},
        {{{"remaining_seconds", 0}}, u"已到强制更新时间，请更新后继续使用。"_s},
        {{{"remaining_seconds", -40}}, u"已到强制更新时间，请更新后继续使用。"_s},
        {{{"remaining_seconds", 3700.9}}, u"距离强制更新还有 1 小时 1 分钟"_s},
        {{{"remaining_seconds", " 120 "}}, u"距离强制更新还有 2 分钟"_s},
        // No remaining seconds: the deadline less the service's time.
        {{{"force_at", "2026-01-01T01:00:30Z"}, {"server_time", "2026-01-01T00:00:00Z"}},
         u"距离强制更新还有 1 小时 0 分钟"_s},
        {{{"force_after", "2026-01-02T00:00:00+08:00"}, {"server_time", "2026-01-01T16:00:00Z"}},
         u"已到强制更新时间，请更新后继续使用。"_s},
        {{{"remaining_seconds", "soon"}, {"force_at", "2026-01-01T00:01:00Z"}, {"server_time", "2026-01-01T00:00:00Z"}},
         u"距离强制更新还有 1 分钟"_s},
        {{{"force_at", "not a date"}, {"server_time", "2026-01-01T00:00:00Z"}}, std::nullopt},
        {{{"force_at", "2026-01-01T00:00:00Z"}}, std::nullopt},
        {Json::object(), std::nullopt},
        {{{"remaining_seconds", 1e300}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update_prompt::formatUpdateCountdown(c.record), c.text) << c.record.dump();
}

TEST(UpdateCountdown, EpochNumbersInSecondsOrMilliseconds)
{
    // The size of the number decides its unit: both values name the same instant, the second being
    // the first times 1000.
    const auto seconds = update_prompt::dateFrom(Json(1'700'000'000));
    const auto millis = update_prompt::dateFrom(Json(1'700'000'000'000));
    ASSERT_TRUE(seconds && millis);
    EXPECT_EQ(*seconds, *millis);
    EXPECT_EQ(seconds->toSecsSinceEpoch(), 1'700'000'000);
    // The fraction is dropped and not kept as 700 ms, or the two dates would differ.
    EXPECT_EQ(update_prompt::dateFrom(Json(1'700'000'000.7)), seconds);
    EXPECT_FALSE(update_prompt::dateFrom(Json(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(update_prompt::dateFrom(Json(std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(update_prompt::dateFrom(Json(1e30)));
    // The extreme integers must give no date, where careless scaling would overflow into a wrong
    // one.
    EXPECT_FALSE(update_prompt::dateFrom(Json(std::numeric_limits<std::int64_t>::max())));
    EXPECT_FALSE(update_prompt::dateFrom(Json(std::numeric_limits<std::uint64_t>::max())));
    EXPECT_FALSE(update_prompt::dateFrom(Json(std::numeric_limits<std::int64_t>::min())));
    // The value does not fit a signed 64-bit integer; wrapping round would turn it into -1.
    EXPECT_FALSE(update_prompt::intFrom(Json(std::numeric_limits<std::uint64_t>::max())));
    // A JSON boolean is not a number and must not be read as 1.
    EXPECT_FALSE(update_prompt::intFrom(Json(true)));
    // The cut is towards zero; rounding down would give -3.
    EXPECT_EQ(update_prompt::intFrom(Json(-2.9)), -2);
}

TEST(UpdatePromptText, ForcedAndOptionalPieces)
{
    Json forced = {{"tag_name", "v2.0.0"},   {"body", "- faster\n- fixes"}, {"force_update", true},
                   {"remaining_seconds", 0}, {"min_supported", "1.5.0"},    {"current_version", "1.0.0"}};
    // The pieces come in a fixed order: tag, end of support, notes, countdown, lowest version. The
    // versions in the record have no "v", which the text adds, while the tag is shown as it is.
    EXPECT_EQ(update_prompt::promptText(forced), u"v2.0.0 \n\n当前版本 v1.0.0已停止支持，请更新后继续使用。\n\n"
                                                 u"- faster \n- fixes \n\n已到强制更新时间，请更新后继续使用。\n"
                                                 u"\n最低可用版本：v1.5.0\n"_s);
    forced.erase("min_supported");
    forced.erase("current_version");
    forced.erase("remaining_seconds");
    forced.erase("body");
    // Each missing field takes its own piece along, but the sentence about the end of support
    // stays and loses only the version number.
    EXPECT_EQ(update_prompt::promptText(forced), u"v2.0.0 \n\n当前版本已停止支持，请更新后继续使用。\n\n"_s);

    // "force_update" must be exactly true; the optional prompt shows the
    // forced-update time and never the versions.
    const Json optional = {{"tag_name", "v2.0.0"},
                           {"force_update", "true"},
                           {"force_after", " next week "},
                           {"min_supported", "1.5.0"},
                           {"current_version", "1.0.0"}};
    // " next week " is no date, so it is shown trimmed and otherwise unchanged.
    EXPECT_EQ(update_prompt::promptText(optional), u"v2.0.0 \n\n强制更新时间：next week\n"_s);
    // The time is shown in the local zone, so the expected text goes through the same conversion
    // and holds on a machine in any zone.
    const QDateTime at = QDateTime::fromString(u"2026-03-04T05:06:00Z"_s, Qt::ISODate).toLocalTime();
    EXPECT_EQ(update_prompt::formatForceAfter(Json("2026-03-04T05:06:00Z")), at.toString(u"yyyy-MM-dd HH:mm"_s));
    EXPECT_FALSE(update_prompt::formatForceAfter(Json("  ")));
    EXPECT_FALSE(update_prompt::formatForceAfter(Json()));
}

TEST_F(UpdatePromptTest, ForcedPromptComesBackAfterConfirmAndStaysVisible)
{
    // One answer serves two prompts: the first is confirmed, and the second finds the script empty
    // and throws.
    dialogs.answers = {QVariant(true)};
    EXPECT_THROW(runTask(action().checkUpdateResultHandle(forcedRecord())), std::runtime_error);

    ASSERT_EQ(dialogs.shown.size(), 2);
    for (const platform::DialogRequest& request : std::as_const(dialogs.shown)) {
        EXPECT_EQ(request.title, u"需要更新客户端"_s);
        ASSERT_EQ(request.buttons.size(), 1);
        EXPECT_EQ(request.buttons.first().label, u"Go to download"_s);
        EXPECT_FALSE(request.dismissible);
        EXPECT_TRUE(request.useRootNavigator);
    }
    // The prompt comes back after a pause of one second; 5 ms are left for timer rounding.
    EXPECT_GE(dialogs.shownAt.at(1) - dialogs.shownAt.at(0), 995);
    EXPECT_EQ(dialogs.visibleWhenShown, (QList<bool>{true, true}));
    // The flag has to stay set through the pause as well, which the values taken at the two
    // showings alone would not reveal.
    EXPECT_FALSE(visibleHistory.contains(false));
    EXPECT_TRUE(container->read(updatePromptVisibleProvider()));
    EXPECT_TRUE(container->read(forceUpdateBlockingProvider()));
    EXPECT_EQ(container->read(availableUpdateProvider()), forcedRecord());
    EXPECT_EQ(launcher.opened, (QList<QUrl>{QUrl(u"https://a.test/d"_s)}));
}

TEST_F(UpdatePromptTest, AForcedPromptDoesNotComeBackOnceTheRunsActionsAreGone)
{
    // The second answer is there so that a prompt that did come back would be shown and counted.
    dialogs.answers = {QVariant(true), QVariant(true)};
    // The first prompt is answered without suspending, so the task is already in its pause when
    // the call returns.
    auto handling = action().checkUpdateResultHandle(forcedRecord());
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The run's cells and actions go during the second's pause.
    globalState().setContainer(nullptr);
    container.reset();
    // The wait is longer than the one-second pause, so a prompt still to come would have appeared.
    QTest::qWait(1300);
    EXPECT_EQ(dialogs.shown.size(), 1);
    // The task must finish by itself once the container is gone, and not stay suspended.
    EXPECT_TRUE(handling.isReady());
}

TEST_F(UpdatePromptTest, OptionalPromptAnswers)
{
    struct Case {
        const char* link;
        std::optional<QVariant> answer;
        QList<QUrl> opened;
    };
    // The last two links are confirmed but not opened: one has a scheme other than http or https,
    // the other has no host.
    const QList<Case> cases = {
        {"https://a.test/d", QVariant(false), {}}, // "稍后再说"
        {"https://a.test/d", std::nullopt, {}},    // dismissed
        {"https://a.test/d", QVariant(true), {QUrl(u"https://a.test/d"_s)}},
        {"httpx://a", QVariant(true), {}},
        {"http://", QVariant(true), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        dialogs.shown.clear();
        launcher.opened.clear();
        dialogs.answers = {c.answer};
        // The blocking flag is switched on first, so that finding it off afterwards shows that the
        // optional record cleared it.
        container->notifier(forceUpdateBlockingProvider()).activate();
        const Json record = {{"tag_name", "v2.0.0"}, {"html_url", c.link}, {"force_update", false}};
        runTask(action().checkUpdateResultHandle(record, true));
        QCoreApplication::processEvents();

        ASSERT_EQ(dialogs.shown.size(), 1);
        const platform::DialogRequest& request = dialogs.shown.first();
        EXPECT_EQ(request.title, u"Discover the new version"_s);
        ASSERT_EQ(request.buttons.size(), 2);
        EXPECT_EQ(request.buttons.at(0).label, u"稍后再说"_s);
        EXPECT_EQ(request.buttons.at(1).label, u"Go to download"_s);
        EXPECT_TRUE(request.dismissible);
        EXPECT_FALSE(container->read(updatePromptVisibleProvider()));
        EXPECT_FALSE(container->read(forceUpdateBlockingProvider()));
        EXPECT_EQ(launcher.opened, c.opened);
    }
    // The history runs over all rows, so each prompt must have set the flag exactly once on
    // average, whatever its answer was.
    EXPECT_EQ(visibleHistory.count(true), cases.size());
}

TEST_F(UpdatePromptTest, FailedOptionalPromptStillClearsVisible)
{
    // The script is empty, so showing throws at once; a record without "force_update" counts as
    // optional.
    EXPECT_THROW(runTask(action().checkUpdateResultHandle(Json{{"tag_name", "v2"}})), std::runtime_error);
    EXPECT_FALSE(container->read(updatePromptVisibleProvider()));
    // Unlike a forced prompt, which leaves the flag set when it fails, an optional one must clear
    // it on the way out.
    EXPECT_EQ(visibleHistory, (QList<bool>{true, false}));
}

TEST_F(UpdatePromptTest, NoRecordShowsOnlyForTheUser)
{
    // An earlier record is put in place to show that a check without a result does not erase it.
    container->set(availableUpdateProvider(), Json{{"tag_name", "v1"}});
    action().updateCheck = []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    runTask(action().autoCheckUpdate());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    dialogs.answers = {QVariant(true)};
    // The second argument marks a check that the user asked for, which gets an answer even when
    // there is nothing new.
    runTask(action().checkUpdateResultHandle(std::nullopt, true));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().title, u"Check for updates"_s);
    EXPECT_EQ(dialogs.shown.first().body, u"The current application is already the latest version"_s);
    EXPECT_EQ(container->read(availableUpdateProvider()), (Json{{"tag_name", "v1"}}));
    // The notice that the client is up to date is not an update prompt, so the flag is never
    // touched.
    EXPECT_TRUE(visibleHistory.isEmpty());
}

TEST_F(UpdatePromptTest, AutomaticCheckShowsTheRecordItFinds)
{
    action().updateCheck = []() -> QCoro::Task<std::optional<Json>> {
        co_return Json{{"tag_name", "v3.0.0"}, {"force_update", false}};
    };
    dialogs.answers = {QVariant(false)};
    runTask(action().autoCheckUpdate());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().body.startsWith(u"v3.0.0 \n"_s));
    // The record found is stored even though the prompt was declined.
    EXPECT_EQ(container->read(availableUpdateProvider())->value("tag_name", ""), "v3.0.0");
}

} // namespace
