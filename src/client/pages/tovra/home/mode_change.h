#pragma once
// The home page's outbound mode change, with the selections that keep the
// node in use sent around it on the road of every node choice (the context's
// NodeSelection, as a node picked on its own).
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
// message goes to the frame of the context it was made in, which lives for
// the run, not to the page).
#include "pages/tovra/account/node_group_control.h"
#include "pages/tovra/account/node_selection.h"
#include "pages/tovra/account/profile_control.h"
#include "pages/tovra/account/tovra_shell_services.h"

#include "models/group.h"
#include "models/proxy.h"
#include "models/proxy_display.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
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
    // The change reads `cells` and acts through the sides of the run that
    // `context` holds: the road of a node choice, the profiles and the
    // core's groups; it reports in the context's frame. A step whose side is
    // absent fails the change; once the context is gone, the failure is
    // refused as the absent frame refuses.
    ModeChange(StateContainer* cells, account::TovraShellServices& context, ModeChangeLimits limits = {},
               QObject* parent = nullptr);

    // The run's one instance, made on first use in `context` and owned by its
    // cells; null when its frame has no cells.
    static ModeChange* of(account::TovraShellServices& context);

    bool running() const { return running_; }
    void setLimits(ModeChangeLimits limits) { limits_ = limits; }

    // Starts the change and returns at once; false (nothing started) while
    // one runs.
    bool changeMode(Request request);
    // The change itself; reports its own failures.
    QCoro::Task<void> applyModeChange(Request request);

Q_SIGNALS:
    void runningChanged();

private:
    // Up to `attempts` rounds of sending all, settling and refreshing the
    // groups, with growing pauses; the last failure is passed on.
    QCoro::Task<void> applyProxySelectionsReliably(ProxySelectionUpdates updates);
    // The steps; false when a bounded wait ran out of time.
    QCoro::Task<bool> runSteps(Request request);
    void setRunning(bool running);
    StateContainer& cells() const;
    account::NodeSelection& selection() const;
    account::ProfileControl& profiles() const;
    account::NodeGroupControl& groups() const;
    PageFrame& frame() const;

    QPointer<StateContainer> cells_;
    QPointer<account::TovraShellServices> context_;
    ModeChangeLimits limits_;
    bool running_ = false;
};

} // namespace tovra::pages::home
