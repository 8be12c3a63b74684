#pragma once
// The service's store, account actions and daily check-in as a stand-in
// that keeps state, served on one or more stand-in gateways (behind their
// usual checks): orders are created, checked out, paid, cancelled and
// listed; coupons are checked; the next traffic period starts early; the
// user checks in once a day; invite codes are generated; commission moves to
// the balance; the password changes.
//
// Knobs: where a checkout answer puts the payment address ("paymentUrl",
// nested in "checkoutData", or nowhere) and its "checkoutType" (-1: the
// service settled the order itself); whether free orders are settled at
// checkout; whether a new order is refused while one is unpaid (with a
// pending-order text); completing an order by hand (its status moves from
// "0" to "3"); expired sessions and refusals for the check-in; the next
// invite codes; the password a change must name. `changed` fires after every
// change of state, so the demo's account can follow what was bought and its
// records can be kept.
#include "fake_gateway.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tovra::fake {

struct FakeOrder {
    QString tradeNo;
    QString planId;
    QString planName;
    // The plan's price key bought ("month_price", "reset_price").
    QString period;
    double totalAmount = 0; // cents
    QString status = QStringLiteral("0");
    qint64 paidAt = 0;
    qint64 createdAt = 0;
};

struct FakePlan {
    QString id;
    QString name;
    qint64 transferEnable = 0;
    // Price key ("month_price") -> cents.
    QHash<QString, double> prices;
};

struct FakeCoupon {
    QString code;
    QString name;
    int type = 2; // 1: cents off, 2: percent off
    double value = 0;
};

enum class PaymentAddressAt { paymentUrl, checkoutData, nowhere };

class FakeStore : public QObject {
public:
    explicit FakeStore(QObject* parent = nullptr);

    // Serves the store's operations on `gateway` (more than one may share
    // the store); scripted answers for their paths are dropped.
    void serveOn(FakeGateway& gateway);
    // The same for stores of several accounts: each request goes to the
    // store `storeOf` names for it.
    static void serveOn(FakeGateway& gateway, std::function<FakeStore&(const GatewayLogEntry&)> storeOf);

    void setPlans(QList<FakePlan> plans) { plans_ = std::move(plans); }
    void setCoupons(QList<FakeCoupon> coupons) { coupons_ = std::move(coupons); }
    // The payment provider's page: the address of an order is
    // "<page>pay?trade_no=<T>&return_url=<page>payment/return?trade_no=<T>"
    // (the return address percent-encoded). An empty page: no address.
    void setPaymentPage(const QString& pageBase) { paymentPage_ = pageBase; }
    void setPaymentAddressAt(PaymentAddressAt at) { addressAt_ = at; }
    // -1 settles every checked-out order at once.
    void setCheckoutType(std::optional<int> type) { checkoutType_ = type; }
    void setSettleFreeOrders(bool settle) { settleFree_ = settle; }
    void setRefuseWhilePending(bool refuse) { refusePending_ = refuse; }
    // The address a created order carries itself (none by default).
    void setCreatedOrderAddress(const QString& address) { createdAddress_ = address; }

    // Status "0" -> "3" with a payment time; false for an order that is not
    // unpaid.
    bool complete(const QString& tradeNo);
    void completeAll();
    const QList<FakeOrder>& orders() const { return orders_; }
    std::optional<FakeOrder> order(const QString& tradeNo) const;
    // The address the order is paid at; empty without a payment page.
    QString paymentAddress(const QString& tradeNo) const;

    // The check-in: the next `count` requests are refused as an expired
    // session; the success message (blank allowed); whether today's
    // check-in is done.
    void expireNextCheckIns(int count) { expireCheckIns_ = count; }
    void setCheckInMessage(const QString& message) { checkInMessage_ = message; }
    void setCheckedIn(bool done);
    bool checkedIn() const { return checkedIn_; }

    // Invite codes: the account's codes, and what the next generations
    // answer (after these, new codes of their own).
    void setInviteCodes(QStringList codes) { inviteCodes_ = std::move(codes); }
    void queueInviteCodes(const QStringList& codes) { nextCodes_ += codes; }
    const QStringList& inviteCodes() const { return inviteCodes_; }

    // The account's money, in yuan as the gateway gives it (orders and
    // prices are in cents). A transfer names yuan and must be above 0 and
    // within the commission balance.
    void setCommission(double commissionBalance) { commission_ = commissionBalance; }
    double commission() const { return commission_; }
    double balance() const { return balance_; }

    // Early start of the next period: allowed, or refused with this text.
    void refuseNewPeriod(const QString& message) { newPeriodRefusal_ = message; }
    int newPeriods() const { return newPeriods_; }
    // The last order paid for a plan (not a reset pack), if any.
    std::optional<FakeOrder> purchasedPlan() const;
    // A reset pack was paid or a new period started after the last purchase:
    // the traffic used starts from 0.
    bool usageReset() const { return usageReset_; }

    // The account's password, which a change must name as the old one; the
    // change sets the new one. Kept as a salted SHA-256 digest, as a service
    // keeps it, so the records never hold it. None set: any old password is
    // taken by a change.
    static constexpr qsizetype maxPasswordLength = 256;
    void setPassword(const QString& password);
    bool hasPassword() const { return !passwordDigest_.isEmpty(); }
    bool passwordMatches(const QString& typed) const;

    // What the store did (orders, money, invite codes, the day's check-in,
    // the traffic period) and the password's digest, as JSON, to be kept between runs
    // of the demo; the newest `maxOrders` orders and `maxInviteCodes` codes.
    static constexpr qsizetype maxOrders = 1000;
    static constexpr qsizetype maxInviteCodes = 100;
    static constexpr int maxRecordsDepth = 3;
    QByteArray records() const;
    // Takes records back: all of them, or none when they are not records of
    // this form within their bounds (the reason given).
    std::optional<QString> restore(const QByteArray& records);

    void onChanged(std::function<void()> observer) { observers_.append(std::move(observer)); }

private:
    FakeAnswer createOrder(const GatewayLogEntry& request);
    FakeAnswer checkout(const GatewayLogEntry& request);
    FakeAnswer listOrders(const GatewayLogEntry& request) const;
    FakeAnswer cancel(const GatewayLogEntry& request);
    FakeAnswer checkCoupon(const GatewayLogEntry& request) const;
    FakeAnswer newPeriod();
    FakeAnswer checkIn();
    FakeAnswer generateInviteCode();
    FakeAnswer transfer(const GatewayLogEntry& request);
    FakeAnswer changePassword(const GatewayLogEntry& request);
    FakeOrder* find(const QString& tradeNo);
    void settle(FakeOrder& order);
    void notify();

    QList<FakePlan> plans_;
    QList<FakeCoupon> coupons_;
    QList<FakeOrder> orders_;
    int nextTrade_ = 1;
    QString paymentPage_;
    QString createdAddress_;
    PaymentAddressAt addressAt_ = PaymentAddressAt::paymentUrl;
    std::optional<int> checkoutType_;
    bool settleFree_ = true;
    bool refusePending_ = true;
    int expireCheckIns_ = 0;
    QString checkInMessage_ = QStringLiteral("签到成功，获得 512 MB 流量");
    bool checkedIn_ = false;
    // The day (yyyy-MM-dd, local) of the check-in that checkedIn_ tells of.
    QString checkedInOn_;
    QStringList inviteCodes_;
    QStringList nextCodes_;
    int generated_ = 0;
    double commission_ = 0;
    double balance_ = 0;
    std::optional<QString> newPeriodRefusal_;
    int newPeriods_ = 0;
    bool usageReset_ = false;
    QByteArray passwordSalt_;   // hexadecimal
    QByteArray passwordDigest_; // hexadecimal SHA-256 of the salt and the password
    QList<std::function<void()>> observers_;
};

// A refusal of the gateway: {"ok":false,"error":{"code":..,"message":..}}.
FakeAnswer gatewayRefusal(int status, const char* code, const QString& message);

// The deepest nesting of brackets outside strings in a JSON text, to be read
// before a parser is handed the text.
int jsonNestingDepth(const QByteArray& text);

} // namespace tovra::fake
