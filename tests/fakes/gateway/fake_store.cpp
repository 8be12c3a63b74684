/*
 * Keeps one account's shop in memory and answers gateway requests about it in JSON. serveOn ties
 * request paths to the private operations; those with a request body read it leniently through
 * bodyOf and textOf, refuse what does not fit, change the members and then call notify so that
 * observers see the new state. An order starts at status "0" and moves once, to "2" when cancelled
 * or to "3" through settle. records writes the state out, and restore reads it back through
 * stricter helpers that throw RecordFault, assigning nothing until the whole text has passed.
 */
#include "fake_store.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tovra::fake {

namespace {

using Json = nlohmann::ordered_json;

// The JSON library needs UTF-8 and throws from dump on anything else; toStdString converts from
// QString's UTF-16.
std::string str(const QString& text) { return text.toStdString(); }

// The success envelope, the counterpart of gatewayRefusal. The library makes an object of a brace
// list when each item is a pair that starts with a string.
FakeAnswer data(const Json& value)
{
    return FakeAnswer::with(200, QByteArray::fromStdString(Json{{"ok", true}, {"data", value}}.dump()));
}

FakeAnswer message(const QString& text) { return data(Json{{"message", str(text)}}); }

Json bodyOf(const GatewayLogEntry& request)
{
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is not an object, so the caller sees {} and refuses for the missing fields instead of
    // crashing.
    Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

// Integers are taken as text too, so a planId of 7 and of "7" find the same plan. A missing key, a
// fraction, a boolean or a nested value gives an empty string, the same as a field not sent.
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
    // An unpaid order answers null here, whereas records keeps the plain 0 because wholeNumber
    // accepts only integers.
    out["paidAt"] = order.paidAt > 0 ? Json(order.paidAt) : Json();
    return out;
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// The salt goes in as the hexadecimal text that is stored, not as the raw bytes behind it. Setting
// and checking a password must both pass that same form or no digest would match.
QByteArray passwordDigest(const QByteArray& salt, const QString& password)
{
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString today() { return QDate::currentDate().toString(Qt::ISODate); }

// Records that are not what the store wrote: the reason.
struct RecordFault {
    // Names the key or order at fault. restore catches the fault and returns this text to its
    // caller, so the helpers that throw it belong inside its try block.
    QString why;
};

// True for empty text, which lets the records of an account without a password through. The cast
// matters because isxdigit is undefined for negative char values.
bool isHex(const QByteArray& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
}

// Returns a reference into `object`, so the parsed document must outlive its use; list passes such
// a reference on to the loops in restore.
const Json& member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw RecordFault{QStringLiteral("\"%1\" is missing").arg(QLatin1String(key))};
    return *it;
}

QString boundedText(const Json& object, const char* key, qsizetype maxLength)
{
    const Json& value = member(object, key);
    // Checked before get, which would otherwise throw the library's own exception type, one that
    // restore does not catch.
    if (!value.is_string())
        throw RecordFault{QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key))};
    const QString text = QString::fromStdString(value.get<std::string>());
    // Counts UTF-16 units, not bytes.
    if (text.size() > maxLength)
        throw RecordFault{QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(key)).arg(maxLength)};
    return text;
}

qint64 wholeNumber(const Json& object, const char* key, qint64 max)
{
    const Json& value = member(object, key);
    // An unsigned number beyond the signed 64-bit range turns negative in get, so the test against
    // 0 refuses it as well.
    if (!value.is_number_integer() || value.get<qint64>() < 0 || value.get<qint64>() > max)
        throw RecordFault{QStringLiteral("\"%1\" is not a whole number from 0 to %2").arg(QLatin1String(key)).arg(max)};
    return value.get<qint64>();
}

// Money in yuan, or an order's amount in cents.
double amount(const Json& object, const char* key)
{
    constexpr double most = 1e9;
    const Json& value = member(object, key);
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0
        || value.get<double>() > most)
        throw RecordFault{QStringLiteral("\"%1\" is not an amount from 0 to %2").arg(QLatin1String(key)).arg(most)};
    return value.get<double>();
}

const Json& list(const Json& object, const char* key, qsizetype maxSize)
{
    const Json& value = member(object, key);
    if (!value.is_array() || qsizetype(value.size()) > maxSize)
        throw RecordFault{QStringLiteral("\"%1\" is not a list of at most %2").arg(QLatin1String(key)).arg(maxSize)};
    return value;
}

// Builds the order field by field and throws at the first bad one, so a partly filled order never
// reaches restore.
FakeOrder orderOfRecord(const Json& record)
{
    constexpr qint64 latestTime = 100'000'000'000; // seconds: far past any demo
    if (!record.is_object())
        throw RecordFault{QStringLiteral("an order is not an object")};
    FakeOrder order;
    order.tradeNo = boundedText(record, "tradeNo", 64);
    order.planId = boundedText(record, "planId", 16);
    order.planName = boundedText(record, "planName", 200);
    order.period = boundedText(record, "period", 64);
    order.totalAmount = amount(record, "totalAmount");
    order.status = boundedText(record, "status", 1);
    order.paidAt = wholeNumber(record, "paidAt", latestTime);
    order.createdAt = wholeNumber(record, "createdAt", latestTime);
    // Only the three statuses the store itself sets are taken: "0" unpaid, "2" cancelled and "3"
    // paid. Anything else would be an order that no operation could move.
    if (order.tradeNo.isEmpty()
        || !QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}.contains(order.status))
        throw RecordFault{
            QStringLiteral("the order \"%1\" has no trade number or an unknown status").arg(order.tradeNo)};
    return order;
}

} // namespace

FakeAnswer gatewayRefusal(int status, const char* code, const QString& text)
{
    const Json body{{"ok", false}, {"error", {{"code", code}, {"message", str(text)}}}};
    return FakeAnswer::with(status, QByteArray::fromStdString(body.dump()));
}

// Scans the bytes once without recursion. For {"a":[{"b":"]"}]} the result is 3: the bracket
// inside the string is not counted.
int jsonNestingDepth(const QByteArray& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

FakeStore::FakeStore(QObject* parent) : QObject(parent) {}

void FakeStore::serveOn(FakeGateway& gateway)
{
    // Captures `this`, so the store must outlive the gateway's use of these handlers.
    serveOn(gateway, [this](const GatewayLogEntry&) -> FakeStore& { return *this; });
}

void FakeStore::serveOn(FakeGateway& gateway, std::function<FakeStore&(const GatewayLogEntry&)> storeOf)
{
    using Operation = FakeAnswer (*)(FakeStore&, const GatewayLogEntry&);
    // The lambdas capture nothing and so convert to plain function pointers. The store is passed
    // in as an argument, which lets one table serve one store or many.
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
        {"/client/account/change-password", [](FakeStore& s, const GatewayLogEntry& r) { return s.changePassword(r); }},
    };
    for (const auto& [path, operation] : routes) {
        gateway.clearOperation(path);
        // Each handler holds its own copy of `storeOf` and asks it anew on each request, so the
        // choice of store can follow the request's content.
        gateway.setHandler(path, [storeOf, operation](const GatewayLogEntry& r) { return operation(storeOf(r), r); });
    }
}

// The pointer leads into orders_ and holds only until that list is appended to or replaced.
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
    // Walks back from the end of orders_, which is in order of creation; paidAt plays no part.
    // Unpaid and cancelled orders and reset packs are passed over.
    for (qsizetype i = orders_.size() - 1; i >= 0; --i)
        if (orders_[i].status == u"3" && orders_[i].period != u"reset_price")
            return orders_[i];
    return std::nullopt;
}

QString FakeStore::paymentAddress(const QString& tradeNo) const
{
    if (paymentPage_.isEmpty())
        return {};
    // The page base is joined as it stands, so it has to end with a slash. The return address has
    // a query of its own, and encoding its ? and = keeps it a single value of the outer query.
    const QString back = paymentPage_ + QStringLiteral("payment/return?trade_no=") + tradeNo;
    return paymentPage_ + QStringLiteral("pay?trade_no=") + tradeNo + QStringLiteral("&return_url=")
           + QString::fromLatin1(QUrl::toPercentEncoding(back));
}

// Observers run synchronously, in the order they were added, before the operation's answer is
// returned. One must not add another observer from inside this loop.
void FakeStore::notify()
{
    for (const auto& observer : observers_)
        observer();
}

// Does not check the status or notify: callers make sure the order is at "0" and notify
// afterwards, which lets completeAll settle many orders with a single notification. Plan orders
// and reset packs alike restart the usage.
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
    // Fires once for the whole batch, even when no order was unpaid.
    notify();
}

FakeAnswer FakeStore::createOrder(const GatewayLogEntry& request)
{
    const Json body = bodyOf(request);
    // Comes before the plan and coupon are looked at, so with an unpaid order present even a
    // faulty request gets ORDER_PENDING.
    if (refusePending_)
        for (const FakeOrder& order : orders_)
            if (order.status == u"0")
                return gatewayRefusal(400, "ORDER_PENDING", QStringLiteral("您有未支付的订单，请先完成支付或取消"));
    const QString planId = textOf(body, "planId");
    const QString period = textOf(body, "period");
    const FakePlan* plan = nullptr;
    // The loop does not stop at a match: of two plans with the same id the later one counts.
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
        // Type 1 takes cents off, other types a percentage. At 1999 cents, 15 percent is 299.85,
        // rounded to 300, leaving 1699. A coupon of 3000 cents on the same price stops at 0
        // instead of going negative.
        const double off = coupon->type == 1 ? coupon->value : amount * coupon->value / 100;
        amount = std::max(0.0, amount - std::round(off));
    }
    FakeOrder order;
    // The first number is T20260001. The counter is raised only here, after the refusals, so
    // refused requests use up no numbers.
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

// Answers with the order as it stands after any settling, so one settled here already shows status
// "3" and its paidAt.
FakeAnswer FakeStore::checkout(const GatewayLogEntry& request)
{
    FakeOrder* order = find(textOf(bodyOf(request), "tradeNo"));
    if (!order)
        return gatewayRefusal(404, "NOT_FOUND", QStringLiteral("订单不存在"));
    if (order->status != u"0")
        return gatewayRefusal(400, "BUSINESS_ERROR", QStringLiteral("订单不是待支付状态"));
    const bool free = order->totalAmount <= 0;
    // An unset checkoutType_ compares unequal to -1. A free order with settleFree_ off stays
    // unpaid and, as there is nothing to pay, gets no address either.
    if ((free && settleFree_) || checkoutType_ == -1) {
        settle(*order);
        // `order` points into orders_ and is read again below, so observers must not add orders or
        // restore the store from here.
        notify();
    }
    Json answer = orderJson(*order);
    if (checkoutType_)
        answer["checkoutType"] = *checkoutType_;
    // The address is left out where there is nothing left to pay: for free orders and for those
    // the service settled itself.
    const QString address = free || checkoutType_ == -1 ? QString() : paymentAddress(order->tradeNo);
    if (!address.isEmpty()) {
        if (addressAt_ == PaymentAddressAt::paymentUrl)
            answer["paymentUrl"] = str(address);
        else if (addressAt_ == PaymentAddressAt::checkoutData)
            answer["checkoutData"] = Json{{"type", "redirect"}, {"payload", {{"qr", nullptr}, {"link", str(address)}}}};
    }
    return data(answer);
}

// Newest first. The optional status filter is compared as text, so "0" lists just the unpaid
// orders.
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
    // An unknown number and an order already paid or cancelled get the same refusal, unlike
    // checkout, which answers 404 for the former.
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
    // The refusal is not used up: once set, it answers each later request too, and nothing is
    // counted or reset.
    if (newPeriodRefusal_)
        return gatewayRefusal(400, "BUSINESS_ERROR", *newPeriodRefusal_);
    ++newPeriods_;
    usageReset_ = true;
    notify();
    return message(QStringLiteral("已提前开启新周期"));
}

FakeAnswer FakeStore::checkIn()
{
    // Expired sessions come first and use up one of the count each, so with a count of 2 the third
    // request is the first to reach the check-in itself. State that observers follow is untouched,
    // hence no notify.
    if (expireCheckIns_ > 0) {
        --expireCheckIns_;
        return gatewayRefusal(401, "AUTH_EXPIRED", QStringLiteral("登录已过期"));
    }
    if (checkedIn_)
        return gatewayRefusal(400, "ALREADY_CHECKED_IN", QStringLiteral("今天已经签到过了"));
    setCheckedIn(true);
    notify();
    return message(checkInMessage_);
}

FakeAnswer FakeStore::generateInviteCode()
{
    // Queued codes go first, in order. After them come INV0001, INV0002 and so on; generated_
    // rises only for these, so queued codes leave no gaps in the numbering.
    const QString code = nextCodes_.isEmpty() ? QStringLiteral("INV%1").arg(++generated_, 4, 10, QLatin1Char('0'))
                                              : nextCodes_.takeFirst();
    // A code already held is answered again but not listed twice.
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
    // With 12.34 commission and 2.30 asked, 230 of 1234 cents move, leaving 10.04. Both sides use
    // the same rounded cents, so the sum of the two accounts is kept.
    commission_ = (available - cents) / 100;
    balance_ = (std::round(balance_ * 100) + cents) / 100;
    notify();
    return message(QStringLiteral("已划转到余额"));
}

FakeAnswer FakeStore::changePassword(const GatewayLogEntry& request)
{
    const Json body = bodyOf(request);
    // The hasPassword test is needed because passwordMatches is false when no password is set,
    // which would refuse a first change. A missing "oldPassword" is compared as empty text.
    if (hasPassword() && !passwordMatches(textOf(body, "oldPassword")))
        return gatewayRefusal(400, "BUSINESS_ERROR", QStringLiteral("原密码不正确"));
    const QString next = textOf(body, "newPassword");
    if (next.isEmpty() || next.size() > maxPasswordLength)
        return gatewayRefusal(400, "BAD_REQUEST", QStringLiteral("新密码无效"));
    setPassword(next);
    notify();
    return message(QStringLiteral("密码已修改"));
}

void FakeStore::setPassword(const QString& password)
{
    // Sixteen random bytes, all filled by generate, become 32 hexadecimal characters. A fresh salt
    // with each change gives the same password a different digest. Does not notify; changePassword
    // does that itself.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    passwordSalt_ = salt.toHex();
    passwordDigest_ = passwordDigest(passwordSalt_, password);
}

bool FakeStore::passwordMatches(const QString& typed) const
{
    return hasPassword() && passwordDigest(passwordSalt_, typed) == passwordDigest_;
}

// Keeps the flag and its day in step, since records writes the day and restore derives the flag
// from it. Callers notify.
void FakeStore::setCheckedIn(bool done)
{
    checkedIn_ = done;
    checkedInOn_ = done ? today() : QString();
}

QByteArray FakeStore::records() const
{
    Json orders = Json::array();
    // Orders are appended, so the newest are at the end: with 1200 orders the loop starts at index
    // 200. nextTrade is saved unchanged, so the numbers of dropped orders are not drawn again.
    for (qsizetype i = std::max<qsizetype>(0, orders_.size() - maxOrders); i < orders_.size(); ++i) {
        const FakeOrder& order = orders_[i];
        orders.push_back({{"tradeNo", str(order.tradeNo)},
                          {"planId", str(order.planId)},
                          {"planName", str(order.planName)},
                          {"period", str(order.period)},
                          {"totalAmount", order.totalAmount},
                          {"status", str(order.status)},
                          {"paidAt", order.paidAt},
                          {"createdAt", order.createdAt}});
    }
    Json codes = Json::array();
    for (const QString& code : inviteCodes_.mid(std::max<qsizetype>(0, inviteCodes_.size() - maxInviteCodes)))
        codes.push_back(str(code));
    // Nests three deep, this object, the orders list and each order, which is exactly
    // maxRecordsDepth. A deeper field needs that limit raised or restore will refuse the store's
    // own output.
    const Json records{{"passwordSalt", passwordSalt_.toStdString()},
                       {"passwordDigest", passwordDigest_.toStdString()},
                       {"orders", orders},
                       {"nextTrade", nextTrade_},
                       {"inviteCodes", codes},
                       {"generated", generated_},
                       {"commission", commission_},
                       {"balance", balance_},
                       {"checkedInOn", str(checkedIn_ ? checkedInOn_ : QString())},
                       {"newPeriods", newPeriods_},
                       {"usageReset", usageReset_}};
    return QByteArray::fromStdString(records.dump());
}

// Size and nesting are checked before the parser runs. Values then go into locals, and the members
// are assigned after the last check that can throw, so a refusal leaves the store as it was. Does
// not notify.
std::optional<QString> FakeStore::restore(const QByteArray& records)
{
    // Far more than the store writes; bounds what the parser is handed.
    constexpr qsizetype maxBytes = 1024 * 1024;
    constexpr qint64 maxCount = 1'000'000'000;
    if (records.size() > maxBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    if (jsonNestingDepth(records) > maxRecordsDepth)
        return QStringLiteral("nested deeper than %1").arg(maxRecordsDepth);
    const Json json = Json::parse(records.constBegin(), records.constEnd(), nullptr, false);
    if (!json.is_object())
        return QStringLiteral("not a JSON object");
    try {
        const QByteArray salt = boundedText(json, "passwordSalt", 64).toLatin1();
        const QByteArray digest = boundedText(json, "passwordDigest", 64).toLatin1();
        // An empty digest means no password; otherwise 64 characters are the 32 bytes of SHA-256.
        // Characters outside Latin-1 have become ? by now and fail isHex.
        if (!isHex(salt) || !isHex(digest) || (!digest.isEmpty() && digest.size() != 64))
            throw RecordFault{QStringLiteral("the password's salt or digest is not hexadecimal SHA-256")};
        QList<FakeOrder> orders;
        for (const Json& record : list(json, "orders", maxOrders))
            orders.append(orderOfRecord(record));
        QStringList codes;
        for (const Json& code : list(json, "inviteCodes", maxInviteCodes)) {
            // Measured in UTF-8 bytes, unlike the lengths in boundedText.
            if (!code.is_string() || code.get<std::string>().empty() || code.get<std::string>().size() > 64)
                throw RecordFault{QStringLiteral("an invite code is not a text of 1 to 64 bytes")};
            codes.append(QString::fromStdString(code.get<std::string>()));
        }
        // A value of 3 means T20260001 and T20260002 were drawn, so the check below refuses an
        // order numbered T20260003 or higher. maxCount also keeps the sum with 20260000, and the
        // casts to int, within range.
        const qint64 nextTrade = wholeNumber(json, "nextTrade", maxCount);
        const qint64 generated = wholeNumber(json, "generated", maxCount);
        const double commission = amount(json, "commission");
        const double balance = amount(json, "balance");
        const QString checkedInOn = boundedText(json, "checkedInOn", 10);
        const qint64 newPeriods = wholeNumber(json, "newPeriods", maxCount);
        const Json& usageReset = member(json, "usageReset");
        if (!usageReset.is_boolean())
            throw RecordFault{QStringLiteral("\"usageReset\" is not true or false")};
        // Trade numbers are drawn from nextTrade: none drawn may come again.
        for (const FakeOrder& order : orders)
            if (order.tradeNo.startsWith(u'T') && order.tradeNo.mid(1).toLongLong() >= 20260000 + nextTrade)
                throw RecordFault{QStringLiteral("the order \"%1\" lies past \"nextTrade\"").arg(order.tradeNo)};
        passwordSalt_ = salt;
        passwordDigest_ = digest;
        orders_ = std::move(orders);
        inviteCodes_ = std::move(codes);
        nextTrade_ = int(nextTrade);
        generated_ = int(generated);
        commission_ = commission;
        balance_ = balance;
        checkedInOn_ = checkedInOn;
        // A check-in from an earlier day no longer counts, so the user can check in again after a
        // restart on a new day.
        checkedIn_ = !checkedInOn.isEmpty() && checkedInOn == today();
        newPeriods_ = int(newPeriods);
        usageReset_ = usageReset.get<bool>();
    } catch (const RecordFault& fault) {
        return fault.why;
    }
    return std::nullopt;
}

} // namespace tovra::fake
