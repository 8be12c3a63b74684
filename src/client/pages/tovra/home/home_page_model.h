#pragma once
// The home page's backend: it reads the shell's account data and the core's
// cells, publishes what the page shows (the connect button's face here; the
// header, the notices, the speed and the connection card each in an object
// of its own, so that one traffic sample or one delay redraws only what
// shows it) and runs the connect button. The page binds to it; nothing is
// decided in QML:
//
//   HomePageModel { id: home; shell: theState }
//   ConnectButton { connected: home.connected; busy: home.connectBusy; onTapped: home.tapConnect() }
//   SpeedMeter { upload: home.speed.uploadSpeed }
//
// The groups cell is watched only while the account has an active plan, the
// selection only for the display group. A change of a watched cell is taken
// in on the next turn of the event loop, all changes of one turn at once.
#include "gateway/gateway_client_config.h"
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/tovra/home/connect_control.h"
#include "pages/tovra/home/home_card.h"
#include "pages/tovra/home/home_header.h"
#include "pages/tovra/home/home_notices.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/home_speed.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tovra::pages::home {

class HomePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tovra::pages::account::TovraShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    // False once the page is gone: late outcomes are then not reported.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    // What the page shows, each part with its own change signals: the
    // header, the notices, the speed meter and the connection card.
    Q_PROPERTY(tovra::pages::home::HomeHeader* header READ header CONSTANT)
    Q_PROPERTY(tovra::pages::home::HomeNotices* notices READ notices CONSTANT)
    Q_PROPERTY(tovra::pages::home::HomeSpeed* speed READ speed CONSTANT)
    Q_PROPERTY(tovra::pages::home::HomeCard* card READ card CONSTANT)

    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool hasNodes READ hasNodes NOTIFY hasNodesChanged)
    Q_PROPERTY(bool hasDisplayGroup READ hasDisplayGroup NOTIFY displayGroupChanged)
    Q_PROPERTY(QString displayGroupName READ displayGroupName NOTIFY displayGroupChanged)
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool connectBusy READ connectBusy NOTIFY connectBusyChanged)

public:
    // How long the button stays busy after its connect or disconnect ended.
    static constexpr std::chrono::milliseconds busyTail{450};

    explicit HomePageModel(QObject* parent = nullptr);

    account::TovraShellState* shell() const { return shell_; }
    void setShell(account::TovraShellState* shell);
    bool shown() const { return shown_; }
    void setShown(bool shown);

    // For tests: the time limits of the connect and "now" for the plan.
    ConnectControl& connectControl() { return *control_; }
    void setNow(std::function<qint64()> now);

    HomeHeader* header() const { return header_; }
    HomeNotices* notices() const { return notices_; }
    HomeSpeed* speed() const { return speed_; }
    HomeCard* card() const { return card_; }

    bool active() const { return active_; }
    bool hasNodes() const { return hasNodes_; }
    bool hasDisplayGroup() const { return group_.has_value(); }
    QString displayGroupName() const { return group_ ? group_->name : QString(); }
    QString selection() const { return selection_.value_or(QString()); }
    bool connected() const { return connected_; }
    bool connectBusy() const { return connectBusy_; }

    // What the node picker and the recovery dialog are handed.
    StateContainer* cells() const;
    const std::optional<Group>& group() const { return group_; }
    const QList<Proxy>& proxies() const { return proxies_; }
    const QList<Group>& groups() const { return groups_; }
    GatewayClientConfig clientConfig() const;
    const TovraChainSettings& chainSettings() const { return chain_; }
    // Whether the chain carries traffic: the shell's one judgement of it.
    TovraChainState chainEffect() const { return chainEffect_; }
    // The shell's node refresh, loud and forced; false without a shell.
    QCoro::Task<bool> refreshProfile();
    // The same after saying "正在更新节点...".
    QCoro::Task<bool> refreshMissingNodes();

    // The connect button's diameter for the body's available size (a height
    // that is not finite is unbounded) and what the other sections take.
    Q_INVOKABLE double buttonDiameter(double height, double width, double screenHeight, double othersHeight = 0) const;
    Q_INVOKABLE bool compact(double height, double screenHeight) const;
    Q_INVOKABLE bool veryCompact(double height, double screenHeight) const;

    // The button's tap: ignored while busy; busy until 450 ms after the
    // connect or disconnect ended.
    Q_INVOKABLE void tapConnect();
    QCoro::Task<void> handleTap();
    // Takes in the cells' and the shell's values now.
    Q_INVOKABLE void recompute();

    // The mode segment's tap ("rule" or "global"; anything else is ignored):
    // the mode change, unless one runs.
    Q_INVOKABLE void chooseMode(const QString& mode);
    // The picker's choice: on the context's road of a node choice, kept in
    // the profile and sent to the core (not waited for, failures logged)
    // and, with the chain on, made its entry (chainSettingsChosen) once kept.
    // A choice the database refuses is told in plain words and becomes no
    // entry; the road puts the stored node back on the screen and in the core.
    Q_INVOKABLE void chooseNode(const QString& name);
    // The chain tile: the new settings go out through chainSettingsChosen;
    // switched on but not ready, chainSettingsAsked opens the settings.
    Q_INVOKABLE void switchChain(bool enabled);
    // The chain settings row: chainSettingsAsked with the settings in force.
    Q_INVOKABLE void openChainSettings();

Q_SIGNALS:
    void shellChanged();
    void shownChanged();
    void activeChanged();
    void hasNodesChanged();
    void displayGroupChanged();
    void selectionChanged();
    void connectedChanged();
    void connectBusyChanged();
    // The chain settings or what the core's configuration makes of them
    // changed (chainSettings, chainEffect).
    void chainChanged();
    // A control of the page reached this operation with these arguments
    // (lets tests and logs follow each control to what it does).
    void operationRequested(const QString& operation, const QVariantList& arguments);
    // For the shell's chain update, with the display group's name (empty for
    // none). The settings object belongs to QML.
    void chainSettingsChosen(tovra::pages::account::ChainSettingsObject* settings, const QString& group);
    // Open the chain settings dialog with these settings, the suggested entry
    // (a text, or null) and the group its save goes with.
    void chainSettingsAsked(tovra::pages::account::ChainSettingsObject* initial, const QVariant& suggestedEntry,
                            const QString& group);

private:
    // Takes in the shell's values and those of the cells given (none: no
    // cell is read or watched).
    void takeIn(StateContainer* cells);
    void scheduleRecompute();
    void setConnectBusy(bool busy);
    template <class List>
    void takeSpeed(const List& traffics);
    account::ChainSettingsObject* chainObject(TovraChainSettings settings) const;
    // Once the road has kept a choice, the chain's entry when the chain is
    // on; a choice it refuses is told to the user and becomes nothing.
    QCoro::Task<void> takeKeptChoice(QCoro::Task<void> keeping, QString name);
    // The chain's entry made `name` (chainSettingsChosen), when it is on.
    void makeChainEntry(const QString& name);

    QPointer<account::TovraShellState> shell_;
    // The watches of the shell's parts' signals.
    QObject* shellWatch_ = nullptr;
    ConnectControl* control_ = nullptr;
    // Owns the cell subscriptions of the last recompute.
    QObject* watches_ = nullptr;
    bool recomputeQueued_ = false;
    bool shown_ = true;
    bool connectBusy_ = false;
    std::function<qint64()> now_;

    HomeHeader* header_ = nullptr;
    HomeNotices* notices_ = nullptr;
    HomeSpeed* speed_ = nullptr;
    HomeCard* card_ = nullptr;

    bool active_ = false;
    TovraChainSettings chain_;
    TovraChainState chainEffect_ = TovraChainState::off;
    QList<Group> groups_;
    // group_ and proxies_ are those of groups_ (false before the first
    // recompute).
    bool nodesTaken_ = false;
    std::optional<Group> group_;
    QList<Proxy> proxies_;
    std::optional<QString> selectionNoFallback_;
    bool hasNodes_ = false;
    std::optional<QString> selection_;
    bool connected_ = false;
};

} // namespace tovra::pages::home
