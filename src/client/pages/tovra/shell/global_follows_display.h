#pragma once
// A rule whose policy is 代理 reaches the core as "GLOBAL" and leaves by
// GLOBAL's selection, which rule mode neither shows nor changes: home, the
// picker and the chain panel name the node of the display group. So while
// the rules are read (rule mode), GLOBAL selects the display group itself
// wherever it offers it, and follows whatever node is chosen there: after a
// pick, a mode change (from the home page, the tray or anywhere), a restart
// and a sign-in alike, and over the selections older versions stored. The
// selection is kept in the profile, so that every configuration the core
// gets carries it, and sent to the core.
#include "pages/tovra/account/node_selection.h"

#include "providers/state_container.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tovra::pages::shell {

class GlobalFollowsDisplay : public QObject {
public:
    GlobalFollowsDisplay(StateContainer& cells, account::NodeSelection& road);

private:
    // Once per turn of the event loop, however many cells changed.
    void schedule();
    void check();
    QCoro::Task<void> follow(QString target, bool keep, bool send);

    QPointer<StateContainer> cells_;
    account::NodeSelection& road_;
    bool queued_ = false;
    // The selection last replaced in the profile and in the core: one the
    // database or the core does not give up is not pressed again until it
    // changes or the mode does.
    std::optional<QString> keepTriedOver_;
    std::optional<QString> sendTriedOver_;
};

} // namespace tovra::pages::shell
