#pragma once
// `ApplicationView`: the root of the client's run, without a face of its own
// (the window's QML is its face). It owns, for the run, the core manager and
// the managers the desktop parts plug in, and after the first frame:
//   0. ends the run at once with exit code 0 when the window's page stack is
//      not mounted (there is nothing to attach to);
//   1. waits for the attach (app_attach.h);
//   2. arms the profile auto-update: a one-shot timer of 1200 s that runs
//      ProfilesAction.autoUpdateProfiles and arms itself again when that run
//      has ended, also after a failed run (the failure is logged: one error
//      must not end the updates silently);
//   3. listens for deep links offering a profile URL ("Add Profile"), one
//      offer at a time: a few wait their turn, and a new one makes room by
//      dropping the oldest waiting (the newest is what the user just
//      clicked), so a burst of links cannot pile up dialogs.
// It follows connectivity changes (connectivityChanged) and, when disposed,
// stops listening for links, cancels the timer, destroys the core link and
// leaves through SystemAction.handleExit.

#include "app_view/app_attach.h"
#include "common/locale_string.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra {

class CoreManager;
class StateContainer;

class ApplicationView : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds autoUpdateInterval{1200};
    // The connection kind that stands for a VPN in connectivityChanged.
    static inline const QString vpnKind = QStringLiteral("vpn");
    // Profile offers of deep links that wait while one is shown; when they
    // are full, a new link drops the oldest waiting one (one log line per
    // burst), and an address already shown or waiting is not offered twice.
    static constexpr int maxWaitingOffers = 3;

    // `cells` must outlive the view. No manager is made yet: see
    // addCoreManager and addManager.
    explicit ApplicationView(StateContainer& cells, QObject* parent = nullptr);
    ~ApplicationView() override;

    // The core's event listener, owned by the view; `foreground` tells
    // whether the client is in front.
    CoreManager* addCoreManager(std::function<bool()> foreground);
    // A manager of the desktop parts (window, tray, hot keys, system proxy,
    // status, theme): the view takes ownership and keeps them in the order
    // added, outermost first.
    void addManager(QObject* manager);
    const QList<QObject*>& managers() const { return managers_; }

    // The frame follows the settings from now on, at once and on every
    // change: the catalogue of the client's locale (appLocale: the language
    // setting, else the platform's preferred locales, resolved against the
    // offered ones), so texts built later speak it; and the theme build's
    // colours, from the theme mode (the platform's brightness under
    // "system"), the seed colour and pure black. Called before the managers
    // are added, so a tray rebuilt on the same change already reads the new
    // catalogue.
    void followAppearance(QList<Locale> platformPreferred);

    // Whether the window's page stack is mounted, asked once after the first
    // frame; unset, it is not asked (the window parts that mount it set it).
    void setNavigatorMounted(std::function<bool()> mounted) { navigatorMounted_ = std::move(mounted); }

    // The post-frame start: the attach, then the auto-update timer and the
    // deep links.
    QCoro::Task<void> start(AttachHooks hooks);

    // The connectivity handler: logs "connectivityChanged [kinds]", starts the
    // local address update and, unless a VPN appeared or went away since the
    // previous event, raises CheckIpNum by one.
    void connectivityChanged(const QStringList& kinds);

    // The orderly end of the run.
    QCoro::Task<void> dispose();

    // Tests shorten the auto-update interval and replace its run, and the
    // local address update.
    void setAutoUpdateInterval(std::chrono::milliseconds interval) { autoUpdateInterval_ = interval; }
    void setAutoUpdateRun(std::function<QCoro::Task<void>()> run) { autoUpdateRun_ = std::move(run); }
    void setLocalIpUpdate(std::function<void()> update) { localIpUpdate_ = std::move(update); }

    bool autoUpdatePending() const { return autoUpdateTimer_.isActive(); }

private:
    void applyScheme();
    void autoUpdateProfilesTask();
    QCoro::Task<void> runAutoUpdate();
    void initLink();
    void queueOffer(const QString& url);
    QCoro::Task<void> showOffers();
    QCoro::Task<void> offerProfile(QString url);

    StateContainer& cells_;
    QList<QObject*> managers_;
    QTimer autoUpdateTimer_;
    std::chrono::milliseconds autoUpdateInterval_{autoUpdateInterval};
    std::function<QCoro::Task<void>()> autoUpdateRun_;
    std::function<void()> localIpUpdate_;
    std::function<bool()> navigatorMounted_;
    bool lastHadVpn_ = false;
    bool linking_ = false;
    std::optional<QString> offerShown_;
    QList<QString> waitingOffers_;
    bool droppingOffers_ = false;
};

} // namespace tovra
