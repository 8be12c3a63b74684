#pragma once
// What the home page's connect button does: it connects when the proxy is
// stopped (after checking the plan and, when the page had no nodes, a node
// refresh) and disconnects when it runs. The wait for the core is bounded --
// a connect that hangs must not keep the button busy for ever -- but running
// out of time only ends the waiting: the connect or disconnect itself goes
// on. After a start that failed or ran out of time with TUN on, TUN is turned
// off in the settings so that the next try goes through as a plain proxy.
//
// Every outcome reaches the user as a transient message, and none once the
// page is gone.
#include "providers/state_container.h"

#include <QObject>
#include <QString>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace tovra {
class StateContainer;
} // namespace tovra

namespace tovra::pages::home {

struct ConnectLimits {
    std::chrono::milliseconds connectWithTun{35'000};
    std::chrono::milliseconds connect{22'000};
    std::chrono::milliseconds disconnect{12'000};
    // The stop started after a connect ran out of time.
    std::chrono::milliseconds stopAfterTimeout{8'000};
};

// The bound on one connect (target true) or disconnect.
std::chrono::milliseconds connectionTimeLimit(bool target, bool tunWanted, const ConnectLimits& limits = {});

namespace connect_texts {
inline const QString buyFirst = QStringLiteral("请先购买套餐后再连接");
inline const QString refreshingNodes = QStringLiteral("正在更新节点...");
inline const QString tunStartFailed =
    QStringLiteral("TUN 启动失败，已关闭 TUN。请先关闭其它代理/VPN/TUN 或安全软件拦截后重试；普通代理仍可使用。");
inline const QString tunStartTimedOut = QStringLiteral("TUN 启动超时，请先关闭其它代理/VPN/TUN 后重试");
inline const QString startTimedOut = QStringLiteral("连接启动超时，请稍后重试");
inline const QString stopTimedOut = QStringLiteral("断开连接超时，请稍后重试");
} // namespace connect_texts

class ConnectControl : public QObject {
    Q_OBJECT

public:
    // Starts (true) or stops (false) the proxy, ending when it did.
    using StatusChange = std::function<QCoro::Task<void>(bool)>;

    // What the page hands over from the shell and its context.
    struct Hooks {
        // The shell's profile refresh, loud and forced; true when the account
        // has an active plan and the service's nodes came.
        std::function<QCoro::Task<bool>()> refreshProfile;
        std::function<void()> openStore;
        // The page is still shown; empty counts as shown.
        std::function<bool()> mounted;
        // The context's profile control; empty: a tap starts or stops
        // nothing.
        StatusChange changeStatus;
    };

    // The run's cells; without them (no run) a tap does nothing.
    ConnectControl(StateContainer* cells, Hooks hooks, ConnectLimits limits = {}, QObject* parent = nullptr);

    void setCells(StateContainer* cells) { cells_ = cells; }
    void setLimits(ConnectLimits limits) { limits_ = limits; }
    const ConnectLimits& limits() const { return limits_; }

    // The button's handler. `active`: the account has an active plan;
    // `hasNodes`: the page showed display nodes when it was built.
    QCoro::Task<void> handleConnectPressed(bool active, bool hasNodes);
    QCoro::Task<bool> refreshMissingNodes();
    QCoro::Task<void> setConnectionState(bool target);
    // Starts work it does not wait for.
    void handleConnectionTimeout(bool target);
    void rollbackWindowsTunAfterConnectionFailure();

private:
    // The page is still shown and the run's cells still exist.
    bool mounted() const;
    bool tunWanted() const;

    QPointer<StateContainer> cells_;
    Hooks hooks_;
    ConnectLimits limits_;
};

} // namespace tovra::pages::home
