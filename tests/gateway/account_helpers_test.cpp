/*
 * Pins what three account helpers make of errors and account records: whether a check-in was
 * already done, which text a refused new period shows, and whether a new period may start. Errors
 * are mostly handed over as exception pointers built by thrown(), as a catch block would hold
 * them. Each test walks a table of independent cases, then checks inputs the table cannot hold,
 * such as other exception types or no account at all.
 */
#include "gateway/tovra_checkin_errors.h"
#include "gateway/tovra_new_period_errors.h"

#include "network/request.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

// Wraps the error without a throw and catch. The type is kept as passed, so a QString or an int
// can stand for an error as well as an exception class.
template <typename E>
std::exception_ptr thrown(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Either the code or the text is enough. The "whatever" rows can match by code alone and the rows
// without a code by text alone; BUSINESS_ERROR decides nothing by itself, so its row rests on the
// text.
TEST(AccountHelpers, AlreadyCheckedIn)
{
    const std::optional<QString> none;
    struct Case {
        QString message;
        std::optional<QString> code;
        bool expected;
    } cases[] = {
        {u"whatever"_s, u"already_checked_in"_s, true}, // codes compare in upper case
        {u"whatever"_s, u"ALREADY_CHECKIN"_s, true},
        {u"whatever"_s, u"CHECKIN_ALREADY_DONE"_s, true},
        {u"whatever"_s, u"CHECK_IN_ALREADY_DONE"_s, true},
        {u"whatever"_s, u"CHECK_IN_ALREADY"_s, true},
        {u"今天已经签到过了"_s, u"BUSINESS_ERROR"_s, true},
        {u"You have Already Checked in today"_s, none, true},
        {u"already signed"_s, none, true},
        {u"checked-in"_s, none, true},
        {u"sign in already"_s, none, true},
        // As the helper is meant: "not checked in yet" holds "checked in".
        {u"You have not checked in yet"_s, none, true},
        {u"已签到"_s, none, true},
        {u"今日签到过"_s, none, true},
        {u"重复签到"_s, none, true},
        {u"重复领取"_s, none, true},
        {u"签到失败"_s, u"BAD_REQUEST"_s, false},
        {u"Gateway error"_s, none, false},
        {u""_s, none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The status is 400 in every row, so it cannot be what tells the true rows from the false
        // ones.
        EXPECT_EQ(isTovraAlreadyCheckedInError(thrown(GatewayException(c.message, 400, c.code))), c.expected);
    }
    // Other errors are read by their text; a code only counts on a
    // GatewayException.
    EXPECT_TRUE(isTovraAlreadyCheckedInError(thrown(std::runtime_error("  already checked in  "))));
    // A bare string that was thrown is read as the error's text.
    EXPECT_TRUE(isTovraAlreadyCheckedInError(thrown(u"已经签到"_s)));
    EXPECT_TRUE(isTovraAlreadyCheckedInError(
        thrown(RequestException(RequestException::Kind::badStatus, u"Already Check-in done"_s))));
    // As text, the underscores keep this from matching the phrase "already checked in", which the
    // same exception type matches above.
    EXPECT_FALSE(isTovraAlreadyCheckedInError(thrown(std::runtime_error("ALREADY_CHECKED_IN"))));
    // A thrown value without any text gives false instead of escaping from the helper.
    EXPECT_FALSE(isTovraAlreadyCheckedInError(thrown(42)));
}

// Known phrases are found in any letter case and give their own text. Failing those, the generic
// text needs both the code BUSINESS_ERROR, in any case, and one of a few plain messages compared
// exactly: "Gateway error" qualifies, "gateway error" does not.
TEST(AccountHelpers, NewPeriodErrorTexts)
{
    const std::optional<QString> none;
    const QString trafficLeft = u"当前流量尚未完全用尽，暂时不能提前开启下一周期。"_s;
    const QString notSupported = u"当前套餐暂不支持提前开启下一周期。"_s;
    const QString generic = u"提前开启失败，请确认流量已完全用尽且套餐支持。"_s;
    struct Case {
        QString message;
        std::optional<QString> code;
        // Empty where the helper has no text of its own for the error.
        std::optional<QString> expected;
    } cases[] = {
        {u"Exception: You have NOT used up your Traffic yet"_s, none, trafficLeft},
        {u"You cannot renew your subscription now"_s, none, trafficLeft},
        {u"you do not have enough time left"_s, none, u"当前套餐剩余时长不足，暂时不能提前开启下一周期。"_s},
        {u"Renewal is not allowed"_s, none, notSupported},
        {u"We do not allow to renew this plan"_s, none, notSupported},
        {u"ALLOW_NEW_PERIOD is off"_s, none, notSupported},
        {u"invalid reset period"_s, none, u"当前套餐周期配置暂不支持提前开启。"_s},
        {u"User does not exist"_s, none, u"账号状态异常，请重新登录后再试。"_s},
        // The first phrase in table order decides.
        {u"renewal is not allowed: you have not used up your traffic"_s, none, trafficLeft},
        {u"Gateway error"_s, u"BUSINESS_ERROR"_s, generic},
        {u"Gateway error"_s, u"business_error"_s, generic},
        {u"操作失败"_s, u"BUSINESS_ERROR"_s, generic},
        {u"请稍后再试"_s, u"BUSINESS_ERROR"_s, generic},
        {u"Gateway error"_s, u"BAD_REQUEST"_s, none},
        {u"gateway error"_s, u"BUSINESS_ERROR"_s, none}, // the plain text is compared as it is
        {u"something else"_s, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(tovraNewPeriodErrorMessage(thrown(GatewayException(c.message, std::nullopt, c.code))), c.expected);
    }
    // Only the first "Exception: " goes.
    EXPECT_EQ(tovraNewPeriodErrorMessage(ErrorParts{u"Exception: Exception: Gateway error"_s, u"BUSINESS_ERROR"_s}),
              generic);
    // Phrases count for exceptions that carry no code, too.
    EXPECT_EQ(tovraNewPeriodErrorMessage(thrown(std::runtime_error("Exception: not used up your traffic"))),
              trafficLeft);
}

// Starts from an account that just meets the conditions and changes one aspect per row, so a false
// result points at that aspect.
TEST(AccountHelpers, CanStartNewPeriod)
{
    // Typed as 64 bits because the products below, up to 60 * gb, do not fit in 32.
    constexpr qint64 gb = 1024LL * 1024 * 1024;
    GatewayAccount ready;
    ready.allowNewPeriod = true;
    ready.planId = 3;
    ready.transferEnable = 10 * gb;
    // 4 GB up and 6 GB down equal the 10 GB allowance exactly, so the boundary counts as used up;
    // the first row's 4 + 5 = 9 GB does not.
    ready.upload = 4 * gb;
    ready.download = 6 * gb;
    ready.expiredAt = 1'800'000'000;
    ready.resetDay = 12;
    EXPECT_TRUE(tovraCanStartNewPeriod(ready));

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas may capture nothing; they can still use gb
        // because it is constexpr.
        void (*change)(GatewayAccount&);
        bool expected;
    } cases[] = {
        {"traffic left", [](GatewayAccount& a) { a.download = 5 * gb; }, false},
        {"more than used up", [](GatewayAccount& a) { a.download = 60 * gb; }, true},
        {"not allowed", [](GatewayAccount& a) { a.allowNewPeriod = false; }, false},
        {"no plan", [](GatewayAccount& a) { a.planId.reset(); }, false},
        {"no allowance", [](GatewayAccount& a) { a.transferEnable = 0; }, false},
        {"no reset day", [](GatewayAccount& a) { a.resetDay.reset(); }, false},
        {"reset day 0 is a day", [](GatewayAccount& a) { a.resetDay = 0; }, true},
        {"expiry 0", [](GatewayAccount& a) { a.expiredAt = 0; }, false},
        {"no expiry", [](GatewayAccount& a) { a.expiredAt.reset(); }, false},
        {"counters beyond 64 bits",
         [](GatewayAccount& a) {
             // The true sum is 2^64 - 2. Wrapped to 64 signed bits it would be -2 and look like
             // traffic left, so the helper must add without overflowing.
             a.upload = std::numeric_limits<qint64>::max();
             a.download = std::numeric_limits<qint64>::max();
         },
         true},
        {"negative counters beyond 64 bits",
         [](GatewayAccount& a) {
             // The true sum is -2^64, below the signed range as well; it has to count as traffic
             // not used up.
             a.upload = std::numeric_limits<qint64>::min();
             a.download = std::numeric_limits<qint64>::min();
         },
         false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps one row's change out of the next.
        GatewayAccount account = ready;
        c.change(account);
        EXPECT_EQ(tovraCanStartNewPeriod(account), c.expected) << c.name;
    }
    // Without an account there is nothing to renew, and the answer is false rather than an error.
    EXPECT_FALSE(tovraCanStartNewPeriod(std::nullopt));
}

} // namespace
} // namespace tovra
