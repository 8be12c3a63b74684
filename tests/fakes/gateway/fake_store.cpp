#include "fake_store.h"

#include <QDateTime>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tovra::fake {

namespace {

using Json = nlohmann::ordered_json;

std::string str(const QString& text) { return text.toStdString(); }

FakeAnswer data(const Json& value)
{
    return FakeAnswer::with(200, QByteArray::fromStdString(Json{{"ok", true}, {"data", value}}.dump()));
}

FakeAnswer message(const QString& text) { return data(Json{{"message", str(text)}}); }

Json bodyOf(const GatewayLogEntry& request)
{
    Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

QString textOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

Json orderJson(const FakeOrder& order)
{
    Json out{{"tradeNo", str(order.tradeNo)}, {"status", str(order.status)},      {"planName", str(order.planName)},
             {"period", str(order.period)},   {"totalAmount", order.totalAmount}, {"createdAt", order.createdAt}};
    out["paidAt"] = order.paidAt > 0 ? Json(order.paidAt) : Json();
    return out;
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

FakeAnswer gatewayRefusal(int status, const char* code, const QString& text)
{
    const Json body{{"ok", false}, {"error", {{"code", code}, {"message", str(text)}}}};
    return FakeAnswer::with(status, QByteArray::fromStdString(body.dump()));
}

FakeStore::FakeStore(QObject* parent) : QObject(parent) {}

void FakeStore::serveOn(FakeGateway& gateway)
{
    serveOn(gateway, [this](const GatewayLogEntry&) -> FakeStore& { return *this; });
}

void FakeStore::serveOn(FakeGateway& gateway, std::function<FakeStore&(const GatewayLogEntry&)> storeOf)
{
    using Operation = FakeAnswer (*)(FakeStore&, const GatewayLogEntry&);
    const QList<std::pair<QByteArray, Operation>> routes{
        {"/client/store/order", [](FakeStore& s, const GatewayLogEntry& r) { return s.createOrder(r); }},
        {"/client/store/order/checkout", [](FakeStore& s, const GatewayLogEntry& r) { return s.checkout(r); }},
        {"/client/store/orders", [](FakeStore& s, const GatewayLogEntry& r) { return s.listOrders(r); }},
        {"/client/store/order/cancel", [](FakeStore& s, const GatewayLogEntry& r) { return s.cancel(r); }},
        {"/client/store/coupon/check", [](FakeStore& s, const GatewayLogEntry& r) { return s.checkCoupon(r); }},
        {"/client/account/new-period", [](FakeStore& s, const GatewayLogEntry&) { return s.newPeriod(); }},
        {"/client/account/checkin", [](FakeStore& s, const GatewayLogEntry&) { return s.checkIn(); }},
        {"/client/invite/code", [](FakeStore& s, const GatewayLogEntry&) { return s.generateInviteCode(); }},
        {"/client/invite/transfer", [](FakeStore& s, const GatewayLogEntry& r) { return s.transfer(r); }},
    };
    for (const auto& [path, operation] : routes) {
        gateway.clearOperation(path);
        gateway.setHandler(path, [storeOf, operation](const GatewayLogEntry& r) { return operation(storeOf(r), r); });
    }
}

FakeOrder* FakeStore::find(const QString& tradeNo)
{
    for (FakeOrder& order : orders_)
        if (order.tradeNo == tradeNo)
            return &order;
    return nullptr;
}

std::optional<FakeOrder> FakeStore::order(const QString& tradeNo) const
{
    for (const FakeOrder& order : orders_)
        if (order.tradeNo == tradeNo)
            return order;
    return std::nullopt;
}

std::optional<FakeOrder> FakeStore::purchasedPlan() const
{
    for (qsizetype i = orders_.size() - 1; i >= 0; --i)
        if (orders_[i].status == u"3" && orders_[i].period != u"reset_price")
            return orders_[i];
    return std::nullopt;
}

QString FakeStore::paymentAddress(const QString& tradeNo) const
{
    if (paymentPage_.isEmpty())
        return {};
    const QString back = paymentPage_ + QStringLiteral("payment/return?trade_no=") + tradeNo;
    return paymentPage_ + QStringLiteral("pay?trade_no=") + tradeNo + QStringLiteral("&return_url=")
           + QString::fromLatin1(QUrl::toPercentEncoding(back));
}

void FakeStore::notify()
{
    for (const auto& observer : observers_)
        observer();
}

void FakeStore::settle(FakeOrder& order)
{
    order.status = QStringLiteral("3");
    order.paidAt = now();
    usageReset_ = true;
}

bool FakeStore::complete(const QString& tradeNo)
{
    FakeOrder* order = find(tradeNo);
    if (!order || order->status != u"0")
        return false;
    settle(*order);
    notify();
    return true;
}

void FakeStore::completeAll()
{
    for (FakeOrder& order : orders_)
        if (order.status == u"0")
            settle(order);
    notify();
}

FakeAnswer FakeStore::createOrder(const GatewayLogEntry& request)
{
    const Json body = bodyOf(request);
    if (refusePending_)
        for (const FakeOrder& order : orders_)
            if (order.status == u"0")
                return gatewayRefusal(400, "ORDER_PENDING", QStringLiteral("您有未支付的订单，请先完成支付或取消"));
    const QString planId = textOf(body, "planId");
    const QString period = textOf(body, "period");
    const FakePlan* plan = nullptr;
    for (const FakePlan& p : plans_)
        if (p.id == planId)
            plan = &p;
    if (!plan || !plan->prices.contains(period))
        return gatewayRefusal(400, "BAD_REQUEST", QStringLiteral("套餐或周期不存在"));
    double amount = plan->prices.value(period);
    if (const QString code = textOf(body, "couponCode"); !code.isEmpty()) {
        const FakeCoupon* coupon = nullptr;
        for (const FakeCoupon& c : coupons_)
            if (c.code == code)
                coupon = &c;
        if (!coupon)
            return gatewayRefusal(400, "COUPON_INVALID", QStringLiteral("优惠券不可用"));
        const double off = coupon->type == 1 ? coupon->value : amount * coupon->value / 100;
        amount = std::max(0.0, amount - std::round(off));
    }
    FakeOrder order;
    order.tradeNo = QStringLiteral("T%1").arg(20260000 + nextTrade_++);
    order.planId = planId;
    order.planName = plan->name;
    order.period = period;
    order.totalAmount = amount;
    order.createdAt = now();
    orders_.append(order);
    Json answer = orderJson(order);
    if (!createdAddress_.isEmpty())
        answer["paymentUrl"] = str(createdAddress_);
    notify();
    return data(answer);
}

FakeAnswer FakeStore::checkout(const GatewayLogEntry& request)
{
    FakeOrder* order = find(textOf(bodyOf(request), "tradeNo"));
    if (!order)
        return gatewayRefusal(404, "NOT_FOUND", QStringLiteral("订单不存在"));
    if (order->status != u"0")
        return gatewayRefusal(400, "BUSINESS_ERROR", QStringLiteral("订单不是待支付状态"));
    const bool free = order->totalAmount <= 0;
    if ((free && settleFree_) || checkoutType_ == -1) {
        settle(*order);
        notify();
    }
    Json answer = orderJson(*order);
    if (checkoutType_)
        answer["checkoutType"] = *checkoutType_;
    const QString address = free || checkoutType_ == -1 ? QString() : paymentAddress(order->tradeNo);
    if (!address.isEmpty()) {
        if (addressAt_ == PaymentAddressAt::paymentUrl)
            answer["paymentUrl"] = str(address);
        else if (addressAt_ == PaymentAddressAt::checkoutData)
            answer["checkoutData"] = Json{{"type", "redirect"}, {"payload", {{"qr", nullptr}, {"link", str(address)}}}};
    }
    return data(answer);
}

FakeAnswer FakeStore::listOrders(const GatewayLogEntry& request) const
{
    const std::optional<QByteArray> status = request.query("status");
    Json list = Json::array();
    for (qsizetype i = orders_.size() - 1; i >= 0; --i)
        if (!status || orders_[i].status == QString::fromLatin1(*status))
            list.push_back(orderJson(orders_[i]));
    return data(Json{{"orders", list}});
}

FakeAnswer FakeStore::cancel(const GatewayLogEntry& request)
{
    FakeOrder* order = find(textOf(bodyOf(request), "tradeNo"));
    if (!order || order->status != u"0")
        return gatewayRefusal(400, "BUSINESS_ERROR", QStringLiteral("订单无法取消"));
    order->status = QStringLiteral("2");
    notify();
    return message(QStringLiteral("订单已取消"));
}

FakeAnswer FakeStore::checkCoupon(const GatewayLogEntry& request) const
{
    const QString code = textOf(bodyOf(request), "code");
    for (const FakeCoupon& c : coupons_)
        if (c.code == code)
            return data(Json{{"code", str(c.code)}, {"name", str(c.name)}, {"type", c.type}, {"value", c.value}});
    return gatewayRefusal(400, "COUPON_INVALID", QStringLiteral("优惠券不可用"));
}

FakeAnswer FakeStore::newPeriod()
{
    if (newPeriodRefusal_)
        return gatewayRefusal(400, "BUSINESS_ERROR", *newPeriodRefusal_);
    ++newPeriods_;
    usageReset_ = true;
    notify();
    return message(QStringLiteral("已提前开启新周期"));
}

FakeAnswer FakeStore::checkIn()
{
    if (expireCheckIns_ > 0) {
        --expireCheckIns_;
        return gatewayRefusal(401, "AUTH_EXPIRED", QStringLiteral("登录已过期"));
    }
    if (checkedIn_)
        return gatewayRefusal(400, "ALREADY_CHECKED_IN", QStringLiteral("今天已经签到过了"));
    checkedIn_ = true;
    notify();
    return message(checkInMessage_);
}

FakeAnswer FakeStore::generateInviteCode()
{
    const QString code = nextCodes_.isEmpty() ? QStringLiteral("INV%1").arg(++generated_, 4, 10, QLatin1Char('0'))
                                              : nextCodes_.takeFirst();
    if (!inviteCodes_.contains(code))
        inviteCodes_.append(code);
    Json codes = Json::array();
    for (const QString& c : inviteCodes_)
        codes.push_back(str(c));
    notify();
    return data(Json{{"inviteCode", str(code)}, {"inviteCodes", codes}, {"commissionBalance", commission_}});
}

FakeAnswer FakeStore::transfer(const GatewayLogEntry& request)
{
    const Json body = bodyOf(request);
    const auto amount = body.find("amount");
    if (amount == body.end() || !amount->is_number() || !std::isfinite(amount->get<double>())
        || amount->get<double>() <= 0)
        return gatewayRefusal(400, "BAD_REQUEST", QStringLiteral("划转金额无效"));
    // Compared and moved in whole cents, so that yuan with fractions add up.
    const double cents = std::round(amount->get<double>() * 100);
    const double available = std::round(commission_ * 100);
    if (cents > available)
        return gatewayRefusal(400, "BUSINESS_ERROR", QStringLiteral("可用佣金不足"));
    commission_ = (available - cents) / 100;
    balance_ = (std::round(balance_ * 100) + cents) / 100;
    notify();
    return message(QStringLiteral("已划转到余额"));
}

} // namespace tovra::fake
