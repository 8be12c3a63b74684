/*
 * Holds the long-lived work behind the application's view: the theme and language that follow the
 * settings, the repeated profile update, links opened from outside and the final shutdown. start
 * runs the attach first, then arms the update timer and begins listening for links. Links pass
 * through a bounded queue that shows one offer at a time. Coroutines here can outlast the view, so
 * they test a guarded pointer after waiting before they touch members again.
 */
#include "app_view/application_view.h"

#include "actions/detached_task.h"
#include "actions/profiles_action.h"
#include "actions/system_action.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "l10n/current_app_localizations.h"
#include "managers/core_manager.h"
#include "platform/single_instance/link_manager.h"
#include "common/locale_string.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers/app_state_cells.h"
#include "providers/color_scheme.h"
#include "providers/derived_cells.h"
#include "providers/settings_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/service_cells.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace tovra {

ApplicationView::ApplicationView(StateContainer& cells, QObject* parent) : QObject(parent), cells_(cells)
{
    // Armed again only when a run has ended, so a slow update cannot overlap the next one.
    autoUpdateTimer_.setSingleShot(true);
    connect(&autoUpdateTimer_, &QTimer::timeout, this,
            [this] { runDetached(runAutoUpdate(), u"autoUpdateProfiles"_s); });
}

ApplicationView::~ApplicationView()
{
    // dispose clears the flag after destroying the link manager, so the listener is not torn down
    // twice.
    if (linking_)
        platform::linkManager()->destroy();
}

CoreManager* ApplicationView::addCoreManager(std::function<bool()> foreground)
{
    auto* manager = new CoreManager(cells_, *cells_.read(frameHookProvider()), std::move(foreground), this);
    managers_.append(manager);
    return manager;
}

void ApplicationView::followAppearance(QList<Locale> platformPreferred)
{
    // The scope loads the catalogue again only when the resolved locale changes.
    cells_.listen(
        appSettingProvider(), this,
        [platformPreferred = std::move(platformPreferred), scope = std::make_shared<LocalizationScope>()](
            const AppSettingProps& props) { scope->build(getLocaleForString(props.locale), platformPreferred); },
        true);
    cells_.listen(themeSettingProvider(), this, [this](const ThemeProps&) { applyScheme(); });
    cells_.listen(systemBrightnessProvider(), this, [this](Brightness) { applyScheme(); });
    // Applies the scheme for the current values directly, without waiting for a change of either
    // cell.
    applyScheme();
}

void ApplicationView::applyScheme()
{
    const ThemeProps theme = cells_.read(themeSettingProvider());
    const Brightness brightness = themeBrightness(theme.themeMode, cells_.read(systemBrightnessProvider()));
    const DisplayScheme scheme = displaySchemeOf(cells_.read(genColorSchemeProvider()(brightness)), theme.pureBlack);
    GlobalState& state = globalState();
    // An equal scheme is not rebuilt, since a changed setting or brightness can still lead to the
    // same colours. The text scale is carried over because rebuilding replaces the whole theme.
    if (state.theme().scheme() != scheme)
        state.buildTheme(scheme, state.theme().textScale());
}

// Takes ownership by making the view the parent; null and a manager already added are ignored.
void ApplicationView::addManager(QObject* manager)
{
    if (!manager || managers_.contains(manager))
        return;
    manager->setParent(this);
    managers_.append(manager);
}

QCoro::Task<void> ApplicationView::start(AttachHooks hooks)
{
    // Without a mounted check the start goes on; a check that answers false ends the process with
    // code 0 before any hook has run.
    if (navigatorMounted_ && !navigatorMounted_()) {
        cells_.read(processEndProvider())(0);
        co_return;
    }
    QPointer self{this};
    auto attaching = attach(globalState(), std::move(hooks));
    co_await attaching;
    if (!self)
        co_return;
    // Armed after the attach, which starts an update of its own, so the first repeat comes one
    // full interval later.
    autoUpdateProfilesTask();
    initLink();
}

void ApplicationView::autoUpdateProfilesTask() { autoUpdateTimer_.start(autoUpdateInterval_); }

QCoro::Task<void> ApplicationView::runAutoUpdate()
{
    QPointer self{this};
    try {
        auto running =
            autoUpdateRun_ ? autoUpdateRun_() : cells_.notifier(profilesActionProvider()).autoUpdateProfiles();
        co_await running;
    } catch (...) {
        // Logged, and the next run is armed all the same.
        commonPrint().log(u"autoUpdateProfiles ===> "_s + errorText(std::current_exception()), LogLevel::warning);
    }
    if (self)
        autoUpdateProfilesTask();
}

void ApplicationView::initLink()
{
    linking_ = true;
    QPointer self{this};
    // The link manager is not owned by the view, so its callback holds a guarded pointer and drops
    // links that arrive after the view is gone.
    platform::linkManager()->initAppLinksListen([self](const QString& url) {
        if (self)
            self->queueOffer(url);
    });
}

void ApplicationView::queueOffer(const QString& url)
{
    // The same address twice is one offer.
    if (offerShown_ == url || waitingOffers_.contains(url))
        return;
    if (!offerShown_) {
        // Set before showOffers starts, so a link arriving while the dialog is open joins the
        // queue instead of opening a second one.
        offerShown_ = url;
        runDetached(showOffers(), u"addProfile"_s);
        return;
    }
    // Dropping the oldest before appending keeps the queue at its limit. The flag limits the
    // warning to one until the open offer is answered.
    if (waitingOffers_.size() >= maxWaitingOffers) {
        if (!droppingOffers_)
            commonPrint().log(u"addProfile: an offer is open and "_s + QString::number(waitingOffers_.size())
                                  + u" wait; the oldest waiting are dropped for newer links until one is answered"_s,
                              LogLevel::warning);
        droppingOffers_ = true;
        waitingOffers_.removeFirst();
    }
    waitingOffers_.append(url);
}

QCoro::Task<void> ApplicationView::showOffers()
{
    QPointer self{this};
    while (self && offerShown_) {
        // Copied, because offerShown_ is replaced below while the offer's own work may have used
        // the address.
        const QString url = *offerShown_;
        try {
            auto offering = offerProfile(url);
            co_await offering;
        } catch (...) {
            // One failed offer must not stop the ones waiting.
            commonPrint().log(u"addProfile ===> "_s + errorText(std::current_exception()), LogLevel::warning);
        }
        if (!self)
            co_return;
        // Moves the next waiting address into place, or empties the slot. An empty slot ends the
        // loop and lets queueOffer start a new one for the next link.
        offerShown_ = waitingOffers_.isEmpty() ? std::nullopt : std::optional(waitingOffers_.takeFirst());
        droppingOffers_ = false;
    }
}

QCoro::Task<void> ApplicationView::offerProfile(QString url)
{
    QPointer self{this};
    const AppLocalizations& texts = currentAppLocalizations();
    MessageOptions options;
    options.title = texts.addProfile();
    // The address comes from outside: it is a piece of its own, drawn as
    // written, never read as markup.
    auto asking = globalState().showMessage(
        {{texts.doYouWantToPass()}, {u' ' + url + u' ', platform::TextSpan::Style::link}, {texts.createProfile()}},
        options);
    // A dialog closed without an answer counts as a no.
    const std::optional<bool> confirmed = co_await asking;
    if (!self || !confirmed.value_or(false))
        co_return;
    auto adding = cells_.notifier(profilesActionProvider()).addProfileFormURL(url);
    co_await adding;
}

void ApplicationView::connectivityChanged(const QStringList& kinds)
{
    commonPrint().log(u"connectivityChanged ["_s + kinds.join(u", "_s) + u']');
    if (localIpUpdate_)
        localIpUpdate_();
    else
        runDetached(cells_.notifier(systemActionProvider()).updateLocalIp(), u"updateLocalIp"_s);
    const bool hasVpn = kinds.contains(vpnKind);
    // Adds a check only when the presence of a VPN did not change. Going from no VPN to one adds
    // none; a further change with the VPN still there does.
    if (hasVpn == lastHadVpn_)
        cells_.notifier(checkIpNumProvider()).add();
    lastHadVpn_ = hasVpn;
}

QCoro::Task<void> ApplicationView::dispose()
{
    QPointer self{this};
    if (linking_) {
        platform::linkManager()->destroy();
        linking_ = false;
    }
    autoUpdateTimer_.stop();
    // Taken before the first wait, because the view may be gone when the coroutine resumes and the
    // member could then no longer be read.
    StateContainer& cells = cells_;
    // Links and the timer are stopped first so that they bring no new work while the core is
    // destroyed; the exit follows once that has finished.
    auto destroying = cells.read(coreControllerProvider())->destroy();
    co_await destroying;
    auto leaving = cells.notifier(systemActionProvider()).handleExit();
    co_await leaving;
}

} // namespace tovra
