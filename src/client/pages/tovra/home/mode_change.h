#pragma once
// The home page's outbound mode change, with the selections that keep the
// node in use sent around it (a node picked on its own goes through the page
// context's TunControl instead).
//
// A mode change keeps the user on the node they were using: switching to
// global, the display group and "GLOBAL" are set to that node in the
// current profile at once, then in the core before the configuration update
// and, while the proxy runs, "GLOBAL" once more after it. Mode changes run
// one at a time -- two interleaved changes could leave the core in one mode
// and the settings in the other -- and while one runs `running()` is true and
// the page disables its mode options; a change asked for meanwhile is
// ignored.
//
// There is one ModeChange per run (ModeChange::of), outliving the pages: a
// change started from a page that goes away runs to its end, so the settings
// and the core stay in step, and its failure or time-out is still shown (the
// message goes to the frame of the context the change was asked in, which
// lives for the run, not to the page).
#include "pages/tovra/account/node_group_control.h"
#include "pages/tovra/account/profile_control.h"

#include "models/group.h"
#include "models/proxy.h"
#include "models/proxy_display.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tovra {
class PageFrame;
class StateContainer;
} // namespace tovra

namespace tovra::pages::home {

struct ModeChangeLimits {
    // The bound on the configuration update (started) or the profile's
    // application (stopped).
    std::chrono::milliseconds configUpdate{18'000};
    // Before attempt n (from 0) of a reliable send: n times this.
    std::chrono::milliseconds retryStep{350};
    // Between a send and the groups' refresh.
    std::chrono::milliseconds settle{200};
    int attempts = 3;
};

namespace mode_change_texts {
inline const QString timedOut = QStringLiteral("模式切换超时，请稍后重试");
} // namespace mode_change_texts

class ModeChange : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // What the page hands over for one change.
    struct Request {
        QList<Group> groups;
        std::optional<Group> displayGroup;
        QList<Proxy> displayProxies;
        // The selection without the fall-back to the first node.
        std::optional<QString> selection;
        Mode mode = Mode::rule;
    };
    // Sends one selection to the core; the default is the node groups'.
    using Sender = std::function<QCoro::Task<void>(QString group, QString proxy)>;
    // The run's sides the change acts through, and the frame it reports in.
    struct Controls {
        account::ProfileControl* profiles = nullptr;
        account::NodeGroupControl* groups = nullptr;
        PageFrame* frame = nullptr;
    };

    explicit ModeChange(StateContainer* cells, ModeChangeLimits limits = {}, QObject* parent = nullptr);

    // The run's one instance, made on first use and owned by the cells.
    static ModeChange& of(StateContainer& cells);

    bool running() const { return running_; }
    void setLimits(ModeChangeLimits limits) { limits_ = limits; }
    void setSender(Sender sender) { sender_ = std::move(sender); }
    // Where the change finds its controls, asked at each step (the page
    // context's); a step whose control is absent fails the change, and
    // without a frame the failure is refused as the absent frame refuses.
    void setControls(std::function<Controls()> find) { findControls_ = std::move(find); }

    // Starts the change and returns at once; false (nothing started) while
    // one runs.
    bool changeMode(Request request);
    // The change itself; reports its own failures.
    QCoro::Task<void> applyModeChange(Request request);

Q_SIGNALS:
    void runningChanged();

private:
    // Stores each update in the current profile's selections.
    void saveProxySelectionUpdates(const ProxySelectionUpdates& updates);
    // Sends each update in order; a failure ends the sends and is passed on,
    // or with ignoreFailures is dropped and the next update follows.
    QCoro::Task<void> applyProxySelections(ProxySelectionUpdates updates, bool ignoreFailures = false);
    // Up to `attempts` rounds of sending all, settling and refreshing the
    // groups, with growing pauses; the last failure is passed on.
    QCoro::Task<void> applyProxySelectionsReliably(ProxySelectionUpdates updates);
    // The steps; false when a bounded wait ran out of time.
    QCoro::Task<bool> runSteps(Request request);
    void setRunning(bool running);
    StateContainer& cells() const;
    account::ProfileControl& profiles() const;
    account::NodeGroupControl& groups() const;
    PageFrame& frame() const;

    QPointer<StateContainer> cells_;
    ModeChangeLimits limits_;
    Sender sender_;
    std::function<Controls()> findControls_;
    bool running_ = false;
};

} // namespace tovra::pages::home
