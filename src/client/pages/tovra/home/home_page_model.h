#pragma once
// The home page's backend: it reads the shell's account data and the core's
// cells, publishes what the page shows (the header's status, the notices,
// the connect button's face, the speed, the node row) and runs the connect
// button. The page binds to it; nothing is decided in QML:
//
//   HomePageModel { id: home; shell: theState }
//   ConnectButton { connected: home.connected; busy: home.connectBusy; onTapped: home.tapConnect() }
//
// The groups cell is watched only while the account has an active plan, the
// selection only for the display group. A change of a watched cell is taken
// in on the next turn of the event loop, all changes of one turn at once.
#include "gateway/gateway_client_config.h"
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/tovra/home/connect_control.h"
#include "pages/tovra/home/home_page_logic.h"
#include "pages/tovra/home/mode_change.h"
#include "pages/tovra/account/tovra_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tovra::pages {

class HomePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tovra::shell::TovraShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    // False once the page is gone: late outcomes are then not reported.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool hasNodes READ hasNodes NOTIFY changed)
    Q_PROPERTY(bool hasDisplayGroup READ hasDisplayGroup NOTIFY changed)
    Q_PROPERTY(QString displayGroupName READ displayGroupName NOTIFY changed)
    Q_PROPERTY(QString selection READ selection NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusEnglish READ statusEnglish NOTIFY changed)
    // "tx", "lx" or "" (shown as it stands).
    Q_PROPERTY(QString nodeRowKind READ nodeRowKind NOTIFY changed)
    Q_PROPERTY(QString nodeRowText READ nodeRowText NOTIFY changed)
    Q_PROPERTY(QString nodeRowEnglish READ nodeRowEnglish NOTIFY changed)
    Q_PROPERTY(bool banned READ banned NOTIFY changed)
    Q_PROPERTY(bool planExpiring READ planExpiring NOTIFY changed)
    Q_PROPERTY(int daysLeft READ daysLeft NOTIFY changed)
    Q_PROPERTY(bool showLoadingNotice READ showLoadingNotice NOTIFY changed)
    Q_PROPERTY(bool showNoPlanNotice READ showNoPlanNotice NOTIFY changed)
    Q_PROPERTY(bool showResetNotice READ showResetNotice NOTIFY changed)
    Q_PROPERTY(bool showCheckInArea READ showCheckInArea NOTIFY changed)
    Q_PROPERTY(bool canCheckIn READ canCheckIn NOTIFY changed)
    Q_PROPERTY(bool canStartNewPeriod READ canStartNewPeriod NOTIFY changed)
    Q_PROPERTY(bool hasResetPrice READ hasResetPrice NOTIFY changed)
    Q_PROPERTY(double usageRatio READ usageRatio NOTIFY changed)
    Q_PROPERTY(int noticeCount READ noticeCount NOTIFY changed)
    Q_PROPERTY(bool chainEnabled READ chainEnabled NOTIFY changed)
    Q_PROPERTY(bool chainReady READ chainReady NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    // "rule", "global" or "direct".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool tunEnabled READ tunEnabled NOTIFY changed)
    Q_PROPERTY(QString uploadSpeed READ uploadSpeed NOTIFY speedChanged)
    Q_PROPERTY(QString downloadSpeed READ downloadSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY changed)
    // The release's tag; empty when it has none (the badge then says so).
    Q_PROPERTY(QString updateTag READ updateTag NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(bool connectBusy READ connectBusy NOTIFY connectBusyChanged)
    // A mode change runs: the mode options take no tap.
    Q_PROPERTY(bool modeChanging READ modeChanging NOTIFY modeChangingChanged)
    // The node whose delay the node row shows; empty for none.
    Q_PROPERTY(QString delayNodeName READ delayNodeName NOTIFY changed)
    // What the node row opens: "picker", "recovery", or "" (inert).
    Q_PROPERTY(QString nodeAction READ nodeAction NOTIFY changed)
    // The notices' values.
    Q_PROPERTY(int usagePercent READ usagePercent NOTIFY changed)
    Q_PROPERTY(QString resetPriceText READ resetPriceText NOTIFY changed)
    // "expired", "unavailable" or "notBought".
    Q_PROPERTY(QString noPlanState READ noPlanState NOTIFY changed)
    Q_PROPERTY(QString noPlanTitle READ noPlanTitle NOTIFY changed)
    Q_PROPERTY(QString noPlanMessage READ noPlanMessage NOTIFY changed)
    Q_PROPERTY(QString noPlanAction READ noPlanAction NOTIFY changed)

public:
    // How long the button stays busy after its connect or disconnect ended.
    static constexpr std::chrono::milliseconds busyTail{450};

    explicit HomePageModel(QObject* parent = nullptr);

    shell::TovraShellState* shell() const { return shell_; }
    void setShell(shell::TovraShellState* shell);
    bool shown() const { return shown_; }
    void setShown(bool shown);

    // For tests: the time limits of the connect and "now" for the plan.
    ConnectControl& connectControl() { return *control_; }
    void setNow(std::function<qint64()> now);

    bool active() const { return facts_.active; }
    bool hasNodes() const { return hasNodes_; }
    bool hasDisplayGroup() const { return group_.has_value(); }
    QString displayGroupName() const { return group_ ? group_->name : QString(); }
    QString selection() const { return selection_.value_or(QString()); }
    QString statusText() const { return status_.simplified; }
    QString statusEnglish() const { return status_.english; }
    QString nodeRowKind() const;
    QString nodeRowText() const { return nodeRow_.text.simplified; }
    QString nodeRowEnglish() const { return nodeRow_.text.english; }
    bool banned() const { return facts_.banned; }
    bool planExpiring() const { return facts_.planExpiring; }
    int daysLeft() const { return int(facts_.daysLeft.value_or(-1)); }
    bool showLoadingNotice() const { return facts_.showLoadingNotice; }
    bool showNoPlanNotice() const { return facts_.showNoPlanNotice; }
    bool showResetNotice() const { return facts_.showResetNotice; }
    bool showCheckInArea() const { return facts_.showCheckInArea; }
    bool canCheckIn() const { return facts_.canCheckIn; }
    bool canStartNewPeriod() const { return facts_.canStartNewPeriod; }
    bool hasResetPrice() const { return facts_.currentPlan && facts_.currentPlan->resetPrice.has_value(); }
    double usageRatio() const { return facts_.usageRatio; }
    int noticeCount() const { return homeNoticeCount(facts_); }
    bool chainEnabled() const { return chain_.enabled; }
    bool chainReady() const;
    bool connected() const { return connected_; }
    QString mode() const { return mode_; }
    bool tunEnabled() const { return tunEnabled_; }
    QString uploadSpeed() const { return uploadSpeed_; }
    QString downloadSpeed() const { return downloadSpeed_; }
    bool hasUpdate() const { return update_.has_value(); }
    QString updateTag() const;
    QString appVersion() const;
    bool connectBusy() const { return connectBusy_; }
    bool modeChanging() const { return modeChange_ && modeChange_->running(); }
    QString nodeAction() const;
    QString delayNodeName() const;
    int usagePercent() const;
    QString resetPriceText() const;
    QString noPlanState() const;
    QString noPlanTitle() const;
    QString noPlanMessage() const;
    QString noPlanAction() const;

    // What the node picker and the recovery dialog are handed.
    StateContainer* cells() const;
    const std::optional<Group>& group() const { return group_; }
    const QList<Proxy>& proxies() const { return proxies_; }
    const QList<Group>& groups() const { return groups_; }
    GatewayClientConfig clientConfig() const;
    const TovraChainSettings& chainSettings() const { return chain_; }
    // The shell's node refresh, loud and forced; false without a shell.
    QCoro::Task<bool> refreshProfile();
    // The same after saying "正在更新节点...".
    QCoro::Task<bool> refreshMissingNodes();

    // The connect button's diameter for the body's available size (a height
    // that is not finite is unbounded).
    Q_INVOKABLE double buttonDiameter(double height, double width, double screenHeight) const;
    Q_INVOKABLE bool compact(double height, double screenHeight) const;

    // The button's tap: ignored while busy; busy until 450 ms after the
    // connect or disconnect ended.
    Q_INVOKABLE void tapConnect();
    QCoro::Task<void> handleTap();
    // The update badge: the prompt again, as asked for by the user.
    Q_INVOKABLE void openUpdate();
    // Takes in the cells' and the shell's values now.
    Q_INVOKABLE void recompute();

    // The mode segment's tap ("rule" or "global"; anything else is ignored):
    // the mode change, unless one runs.
    Q_INVOKABLE void chooseMode(const QString& mode);
    // The picker's choice: saved in the profile, sent to the core (not
    // waited for, failures ignored) and, with the chain on, made its entry
    // (chainSettingsChosen).
    Q_INVOKABLE void chooseNode(const QString& name);
    // The chain tile: the new settings go out through chainSettingsChosen;
    // switched on but not ready, chainSettingsAsked opens the settings.
    Q_INVOKABLE void switchChain(bool enabled);
    // The chain settings row: chainSettingsAsked with the settings in force.
    Q_INVOKABLE void openChainSettings();

Q_SIGNALS:
    void shellChanged();
    void shownChanged();
    void changed();
    void connectBusyChanged();
    void modeChangingChanged();
    void speedChanged();
    // A control of the page reached this operation with these arguments
    // (lets tests and logs follow each control to what it does).
    void operationRequested(const QString& operation, const QVariantList& arguments);
    // For the shell's chain update, with the display group's name (empty for
    // none). The settings object belongs to QML.
    void chainSettingsChosen(tovra::pages::ChainSettingsObject* settings, const QString& group);
    // Open the chain settings dialog with these settings, the suggested entry
    // (a text, or null) and the group its save goes with.
    void chainSettingsAsked(tovra::pages::ChainSettingsObject* initial, const QVariant& suggestedEntry,
                            const QString& group);

private:
    void scheduleRecompute();
    // Follows the plans and the check-in day of the state's pages' data.
    void watchPageData();
    void setConnectBusy(bool busy);
    void watchModeChange(StateContainer* cells);
    template <class List>
    void takeSpeed(const List& traffics);
    ChainSettingsObject* chainObject(TovraChainSettings settings) const;

    QPointer<shell::TovraShellState> shell_;
    QMetaObject::Connection shellListener_;
    QMetaObject::Connection pageDataListener_;
    // The watches of the store's plans and the check-in's day.
    QObject* pageDataWatch_ = nullptr;
    ConnectControl* control_ = nullptr;
    // Owns the cell subscriptions of the last recompute.
    QObject* watches_ = nullptr;
    bool recomputeQueued_ = false;
    bool shown_ = true;
    bool connectBusy_ = false;
    std::function<qint64()> now_;

    HomeFacts facts_;
    TovraChainSettings chain_;
    QList<Group> groups_;
    std::optional<Group> group_;
    QList<Proxy> proxies_;
    std::optional<QString> selectionNoFallback_;
    QPointer<ModeChange> modeChange_;
    QMetaObject::Connection modeChangeListener_;
    HomeInputs inputs_;
    bool hasNodes_ = false;
    std::optional<QString> selection_;
    HomeText status_;
    HomeNodeRow nodeRow_;
    bool connected_ = false;
    QString mode_ = QStringLiteral("rule");
    bool tunEnabled_ = false;
    QString uploadSpeed_ = QStringLiteral("0B/s");
    QString downloadSpeed_ = QStringLiteral("0B/s");
    std::optional<Json> update_;
};

} // namespace tovra::pages
