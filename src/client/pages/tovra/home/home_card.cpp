/*
 * Holds the connection card's state: the setters pass each new value to assignAndNotify with the
 * signal of its property. The mode-change flag is not stored but read from the watched ModeChange,
 * so watchModeChange has to announce flips caused by swapping that object.
 */
#include "pages/tovra/home/home_card.h"

#include "pages/tovra/account/assign_and_notify.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

using account::assignAndNotify;

void HomeCard::setNodeRow(HomeNodeRow row)
{
    account::assignAndNotify(this, nodeRow_, std::move(row), &HomeCard::nodeRowChanged);
}

void HomeCard::setNodeAction(QString action)
{
    account::assignAndNotify(this, nodeAction_, std::move(action), &HomeCard::nodeActionChanged);
}

void HomeCard::setDelayNodeName(QString name)
{
    account::assignAndNotify(this, delayNodeName_, std::move(name), &HomeCard::delayNodeNameChanged);
}

void HomeCard::setMode(QString mode) { account::assignAndNotify(this, mode_, std::move(mode), &HomeCard::modeChanged); }

void HomeCard::setTunEnabled(bool enabled)
{
    account::assignAndNotify(this, tunEnabled_, enabled, &HomeCard::tunEnabledChanged);
}

void HomeCard::setChain(bool enabled, bool ready, bool inEffect)
{
    account::assignAndNotify(this, chainEnabled_, enabled, &HomeCard::chainEnabledChanged);
    account::assignAndNotify(this, chainReady_, ready, &HomeCard::chainReadyChanged);
    // Readiness gates the stored flag, so ready = false with inEffect = true is kept as false.
    account::assignAndNotify(this, chainInEffect_, ready && inEffect, &HomeCard::chainInEffectChanged);
}

void HomeCard::watchModeChange(ModeChange* change)
{
    if (change == modeChange_.data())
        return;
    // The old connection goes before its handle is overwritten; otherwise the previous object
    // would go on triggering modeChangingChanged.
    QObject::disconnect(modeChangeListener_);
    // Read while modeChange_ still points to the old object, for the comparison below: replacing a
    // running change by another running one emits nothing, replacing it by null does.
    const bool before = modeChanging();
    modeChange_ = change;
    if (change)
        modeChangeListener_ = connect(change, &ModeChange::runningChanged, this, &HomeCard::modeChangingChanged);
    if (before != modeChanging())
        Q_EMIT modeChangingChanged();
}

QString HomeCard::nodeRowKind() const
{
    switch (nodeRow_.kind) {
    case HomeTextKind::tx:
        return u"tx"_s;
    case HomeTextKind::lx:
        return u"lx"_s;
    case HomeTextKind::none:
        break;
    }
    return {};
}

} // namespace tovra::pages::home
