// A preferences store that did not open: the attach asks through the
// client's own dialog host whether to clear the damaged cache, and the run
// ends in order whatever the answer.
#include "actions/app_container.h"
#include "app_view/app_attach.h"
#include "common/preferences_store.h"
#include "core/core_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/current_app_localizations.h"
#include "platform/desktop/desktop_objects.h"
#include "preferences/preferences.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "support/fake_protected_storage.h"
#include "views/dialog_host.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Sets up a run whose preferences have no store behind them, and replaces the end of the process
// with a list of exit codes, so that a test can watch the run end and carry on.
class FailedPreferenceTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        AppLocalizations::load(Locale{u"en"_s, {}, {}});
    }
    void TearDown() override
    {
        // The global state holds a plain pointer to the container, so it is cleared before the
        // container is freed. The container goes before the controller, whose pointer it was
        // given.
        globalState().setContainer(nullptr);
        cells.reset();
        controller.reset();
        CoreFixture::TearDown();
    }

    // A fresh run: the system action leaves only once per run.
    void make()
    {
        // Taken down in the same order as in TearDown, since a test may call make() several times.
        globalState().setContainer(nullptr);
        cells.reset();
        controller = std::make_unique<CoreController>(makeService());
        endCodes.clear();
        cells = createStateContainer(
            AppState{}, Config{},
            {CellOverride::value(preferencesProvider(), &notOpened),
             CellOverride::value(desktopObjectsProvider(), &objects),
             CellOverride::value(processEndProvider(), ProcessEnd([this](int code) { endCodes.append(code); })),
             CellOverride::value(coreControllerProvider(), controller.get())});
        globalState().setContainer(cells.get());
    }
    QString preferencesFile() const { return appPath().sharedPreferencesPath(); }

    FakeProtectedStorage secrets;
    // A null store is how Preferences shows that the file did not open. It is declared after
    // secrets because it is built with a reference to it.
    Preferences notOpened{nullptr, secrets};
    platform::DesktopObjects objects;
    std::unique_ptr<CoreController> controller;
    // Declared after the controller and the objects it points to, so it is also destroyed before
    // them.
    std::unique_ptr<StateContainer> cells;
    QList<int> endCodes;
};

} // namespace

// Goes through four ways the question can end. Only the confirm button may delete the file, yet
// the exit code is 0 and is recorded once in all of them.
TEST_F(FailedPreferenceTest, TheCacheIsClearedOnlyWhenConfirmedAndTheRunEndsWithCodeZeroEitherWay)
{
    enum class Answer { confirm, cancel, tapOutside, hostGone };
    const struct {
        Answer answer;
        bool deleted;
    } cases[] = {
        {Answer::confirm, true},
        {Answer::cancel, false},
        {Answer::tapOutside, false},
        {Answer::hostGone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        make();
        {
            // The block closes the file, so the cut-off JSON is on disk and the handle is released
            // before anything tries to delete it.
            QFile damaged(preferencesFile());
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write("{\"config\": ");
        }
        // Held by pointer so that the hostGone case can destroy it while the question is still
        // open. It exists before the question is asked, so there is a host to show it.
        auto host = std::make_unique<DialogHost>();
        // The task runs up to the open question and is kept without awaiting it, which lets the
        // test look at the dialog and answer it.
        auto asking = handleFailedPreference(cells.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->dialogs().size() == 1; }, 20000));
        const QVariantMap shown = host->dialogs().first().toMap();
        EXPECT_EQ(shown.value(u"title"_s).toString(), currentAppLocalizations().tip());
        EXPECT_EQ(shown.value(u"body"_s).toString(), u"The cache is corrupt. Do you want to clear it?"_s);
        const QVariantList buttons = shown.value(u"buttons"_s).toList();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_FALSE(asking.isReady()) << "the run waits for the answer";

        const int id = shown.value(u"id"_s).toInt();
        switch (c.answer) {
        case Answer::confirm:
            // The answer is the index of the button: 1 confirms and 0 cancels.
            host->answer(id, 1);
            break;
        case Answer::cancel:
            host->answer(id, 0);
            break;
        case Answer::tapOutside:
            host->barrierTapped(id);
            break;
        case Answer::hostGone:
            // Destroying the host has to end the open question as a refusal; otherwise runTask
            // below would wait for an answer that cannot come.
            host.reset();
            break;
        }
        runTask(std::move(asking));
        EXPECT_EQ(QFileInfo::exists(preferencesFile()), !c.deleted);
        EXPECT_EQ(endCodes, QList<int>{0});
        EXPECT_FALSE(controller->isCompleted());
    }
}

// With a store that opened, the handler must return without a dialog and without ending the run.
TEST_F(FailedPreferenceTest, AnOpenStoreAsksNothing)
{
    make();
    PreferencesStore* store = nullptr;
    auto opened = PreferencesStore::open(preferencesFile());
    // opened keeps ownership of the store and has to stay in scope while prefs uses the plain
    // pointer.
    store = opened.get();
    ASSERT_TRUE(store);
    Preferences prefs(store, secrets);
    cells = createStateContainer(
        AppState{}, Config{},
        {CellOverride::value(preferencesProvider(), &prefs),
         CellOverride::value(processEndProvider(), ProcessEnd([this](int code) { endCodes.append(code); }))});
    // A host is present, so a question would show up in its list; without one the empty list would
    // prove nothing.
    DialogHost host;
    runTask(handleFailedPreference(cells.get()));
    EXPECT_TRUE(host.dialogs().isEmpty());
    EXPECT_TRUE(endCodes.isEmpty());
}
