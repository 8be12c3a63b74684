#pragma once
// The run's road of a node choice: kept in the current profile through the
// profiles action, sent through the proxies action. While it lives, GLOBAL
// follows the display group in rule mode (global_follows_display.h).
#include "pages/tovra/account/node_selection.h"
#include "pages/tovra/shell/global_follows_display.h"

#include "core/wake_list.h"
#include "providers/state_container.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <memory>

namespace tovra::pages::shell {

class RunNodeSelection : public account::NodeSelection {
public:
    explicit RunNodeSelection(StateContainer& cells)
        : cells_(&cells), follows_(std::make_unique<GlobalFollowsDisplay>(cells, *this))
    {}

    QCoro::Task<void> keep(ProxySelectionUpdates selections) override;
    QCoro::Task<void> send(ProxySelectionUpdates selections, bool ignoreFailures) override;
    void sendSoon(const ProxySelectionUpdates& selections) override;

    // How long the stored choices are read again after a failed read: twice
    // as long after each failure, at most the last.
    static constexpr std::chrono::milliseconds firstReadRetry{100};
    static constexpr std::chrono::milliseconds lastReadRetry{10000};

private:
    // What the road's coroutines share, also once the road is gone.
    struct Ledger {
        // The number of the last keep, and of the last keep of each group.
        quint64 keeps = 0;
        QHash<QString, quint64> keptAt;
        int sendsUnderWay = 0;
        WakeList sendsEnded;
    };

    // After a refused keep numbered `keptAt`: once no send is under way,
    // the stored node of each of `groups` not chosen again since is sent.
    static QCoro::Task<void> sendStored(QPointer<StateContainer> cells, std::shared_ptr<Ledger> ledger,
                                        QList<QString> groups, quint64 keptAt);

    QPointer<StateContainer> cells_;
    std::shared_ptr<Ledger> ledger_ = std::make_shared<Ledger>();
    // Last: it acts through this road, and goes first.
    std::unique_ptr<GlobalFollowsDisplay> follows_;
};

} // namespace tovra::pages::shell
