/*
 * Translates known refusals of an early period start into user texts, and decides from the
 * account's record whether the start may be offered. The two parts are independent: the message
 * functions read only the error, and tovraCanStartNewPeriod only the account.
 */
#include "gateway/tovra_new_period_errors.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tovra {

std::optional<QString> tovraNewPeriodErrorMessage(const ErrorParts& error)
{
    QString text = error.text;
    // A wrapped error reads "Exception: <message>".
    const qsizetype prefix = text.indexOf(u"Exception: "_s);
    // 11 is the length of "Exception: ".
    if (prefix >= 0)
        text.remove(prefix, 11);
    text = text.trimmed();
    const QString lower = text.toLower();

    // Searched in lower-cased text, so a new phrase must be written in lower case. The first match
    // wins.
    static const std::pair<QString, QString> phrases[] = {
        {u"not used up your traffic"_s, u"当前流量尚未完全用尽，暂时不能提前开启下一周期。"_s},
        {u"cannot renew your subscription"_s, u"当前流量尚未完全用尽，暂时不能提前开启下一周期。"_s},
        {u"not have enough time"_s, u"当前套餐剩余时长不足，暂时不能提前开启下一周期。"_s},
        {u"renewal is not allowed"_s, u"当前套餐暂不支持提前开启下一周期。"_s},
        {u"do not allow to renew"_s, u"当前套餐暂不支持提前开启下一周期。"_s},
        {u"allow_new_period"_s, u"当前套餐暂不支持提前开启下一周期。"_s},
        {u"invalid reset period"_s, u"当前套餐周期配置暂不支持提前开启。"_s},
        {u"user does not exist"_s, u"账号状态异常，请重新登录后再试。"_s},
    };
    for (const auto& [phrase, userText] : phrases)
        if (lower.contains(phrase))
            return userText;

    // Reached only when no specific phrase matched: a general failure text under this code gets a
    // hint at the likely conditions, and anything else gives none.
    if (error.code && error.code->toUpper() == u"BUSINESS_ERROR"
        && (text.contains(u"操作失败"_s) || text.contains(u"稍后"_s) || text.contains(u"Gateway error"_s)))
        return u"提前开启失败，请确认流量已完全用尽且套餐支持。"_s;
    return std::nullopt;
}

std::optional<QString> tovraNewPeriodErrorMessage(std::exception_ptr error)
{
    return tovraNewPeriodErrorMessage(ErrorParts::of(error));
}

bool tovraCanStartNewPeriod(const std::optional<GatewayAccount>& account)
{
    if (!account || !account->allowNewPeriod || !account->planId)
        return false;
    // The counters are the gateway's: their sum may leave 64 bits, and then
    // it lies beyond any allowance in the direction of their sign.
    qint64 used = 0;
    // Upload 60 and download 50 against an allowance of 100 give 110, which is used up. A sum can
    // only overflow when both counters have the same sign, so the sign of one is enough.
    const bool usedUp = __builtin_add_overflow(account->upload, account->download, &used)
                            ? account->upload > 0
                            : used >= account->transferEnable;
    // Without the check on the allowance, an account with allowance 0 and no traffic would count
    // as used up, since 0 >= 0.
    if (account->transferEnable <= 0 || !usedUp)
        return false;
    // An expiry of 0 counts as no expiry; for the reset day only its presence matters.
    return account->expiredAt && *account->expiredAt > 0 && account->resetDay;
}

} // namespace tovra
