#pragma once
// The pages' own data, as the shell state's flows fill and read it. Each
// page keeps its lists and flags in an object of its own folder, which lives
// as long as the state and registers itself with it; the flows reach it
// through these small interfaces (the state's loaders, the sign-out, the
// account refresh). Without one registered, a flow that would fill it skips
// that step.
//
// The signals are the values' own; the page objects name them as the notify
// signals of their properties.
#include "gateway/gateway_records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace tovra::pages::account {

class TovraShellState;

// One page's data: made beside the state (by the view, or a test) and given
// it once; it then registers with the state and lives as long as it.
class ShellPageData : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("pages/tovra/account/tovra_shell_state.h")
    Q_PROPERTY(
        tovra::pages::account::TovraShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
public:
    using QObject::QObject;
    TovraShellState* shellState() const { return state_; }
    void setShellState(TovraShellState* state);

Q_SIGNALS:
    void shellStateChanged();

protected:
    // Registers this data with the state (its setter for this kind).
    virtual void registerWith(TovraShellState& state) = 0;

private:
    QPointer<TovraShellState> state_;
};

// Stores the value and emits the signal when it differs from what was held:
// the setters of the page objects.
template <class T, class Object, class Signal>
void assignAndNotify(Object* object, T& slot, T value, Signal changed)
{
    if (slot == value)
        return;
    slot = std::move(value);
    Q_EMIT(object->*changed)();
}

// The same for a value the shell's view shows: kept only while the view is
// mounted, so that an answer arriving after it went is dropped.
template <class T, class Object, class Signal>
void assignWhileShown(bool mounted, Object* object, T& slot, T value, Signal changed)
{
    if (mounted)
        assignAndNotify(object, slot, std::move(value), changed);
}

// The store's plans (the home page and the purchase flow read them too),
// whether they are loading, and whether a purchase runs.
class ShellStoreData : public ShellPageData {
    Q_OBJECT
public:
    using ShellPageData::ShellPageData;
    virtual const QList<GatewayPlan>& planList() const = 0;
    virtual void setPlanList(QList<GatewayPlan> plans) = 0;
    virtual bool plansLoading() const = 0;
    virtual void setPlansLoading(bool loading) = 0;
    virtual bool orderBusy() const = 0;
    virtual void setOrderBusy(bool busy) = 0;

Q_SIGNALS:
    void plansChanged();
    void plansLoadingChanged();
    void orderBusyChanged();
};

// The account page's lists and the flags of its loads and actions.
class ShellAccountLists : public ShellPageData {
    Q_OBJECT
public:
    using ShellPageData::ShellPageData;
    virtual const QList<GatewayOrder>& orderList() const = 0;
    virtual void setOrderList(QList<GatewayOrder> orders) = 0;
    virtual const QList<GatewayTrafficRecord>& trafficList() const = 0;
    virtual void setTrafficList(QList<GatewayTrafficRecord> records) = 0;
    virtual const QList<GatewayInviteRecord>& inviteList() const = 0;
    virtual void setInviteList(QList<GatewayInviteRecord> records) = 0;
    virtual bool ordersLoading() const = 0;
    virtual void setOrdersLoading(bool loading) = 0;
    virtual bool trafficLoading() const = 0;
    virtual void setTrafficLoading(bool loading) = 0;
    virtual bool inviteBusy() const = 0;
    virtual void setInviteBusy(bool busy) = 0;
    virtual bool transferBusy() const = 0;
    virtual void setTransferBusy(bool busy) = 0;

Q_SIGNALS:
    void ordersChanged();
    void trafficRecordsChanged();
    void inviteRecordsChanged();
    void ordersLoadingChanged();
    void trafficLoadingChanged();
    void inviteBusyChanged();
    void transferBusyChanged();
};

// The home page's daily check-in: running, its status line, done today,
// tried since the sign-in.
class ShellCheckInData : public ShellPageData {
    Q_OBJECT
public:
    using ShellPageData::ShellPageData;
    virtual bool checkInBusy() const = 0;
    virtual void setCheckInBusy(bool busy) = 0;
    virtual const std::optional<QString>& checkInStatusText() const = 0;
    virtual void setCheckInStatus(std::optional<QString> status) = 0;
    virtual bool checkedInToday() const = 0;
    virtual void setCheckedInToday(bool done) = 0;
    virtual bool checkInAttempted() const = 0;
    virtual void setCheckInAttempted(bool attempted) = 0;

Q_SIGNALS:
    void checkInBusyChanged();
    void checkInStatusChanged();
    void checkedInTodayChanged();
    void checkInAttemptedChanged();
};

// The pages' data objects a shell state was given, each kind once; a taken
// one becomes the owner's child and so lives as long as it.
class ShellPageDataSet {
public:
    // True when `data` was taken: the first of its kind, and not none.
    bool take(ShellStoreData* data, QObject* owner) { return take(store_, data, owner); }
    bool take(ShellAccountLists* lists, QObject* owner) { return take(accountLists_, lists, owner); }
    bool take(ShellCheckInData* data, QObject* owner) { return take(checkIn_, data, owner); }
    ShellStoreData* store() const { return store_; }
    ShellAccountLists* accountLists() const { return accountLists_; }
    ShellCheckInData* checkIn() const { return checkIn_; }
    // The store's plans and the account page's orders; none without them.
    const QList<GatewayPlan>& planList() const;
    const QList<GatewayOrder>& orderList() const;
    // The lists emptied and the check-in forgotten (after a sign-out).
    void clear();

private:
    template <class Data>
    static bool take(QPointer<Data>& slot, Data* data, QObject* owner)
    {
        if (slot || !data)
            return false;
        slot = data;
        data->setParent(owner);
        return true;
    }

    QPointer<ShellStoreData> store_;
    QPointer<ShellAccountLists> accountLists_;
    QPointer<ShellCheckInData> checkIn_;
};

} // namespace tovra::pages::account
