/*
 * Recognises a repeated check-in from an error's code or, failing that, from phrases in its text.
 * The exception overload only extracts the parts and hands them on.
 */
#include "gateway/tovra_checkin_errors.h"

using namespace Qt::StringLiterals;

namespace tovra {

bool isTovraAlreadyCheckedInError(const ErrorParts& error)
{
    const QString text = error.text.trimmed();
    const QString lower = text.toLower();
    // Upper-cased so that a code such as "already_checkin" matches too; codes must match whole,
    // while the phrases below may stand anywhere in the text.
    const QString code = error.code ? error.code->toUpper() : QString();
    if (error.code)
        for (const auto& known : {u"ALREADY_CHECKED_IN"_s, u"ALREADY_CHECKIN"_s, u"CHECKIN_ALREADY_DONE"_s,
                                  u"CHECK_IN_ALREADY_DONE"_s, u"CHECK_IN_ALREADY"_s})
            if (code == known)
                return true;
    for (const auto& phrase :
         {u"already check"_s, u"already signed"_s, u"checked in"_s, u"checked-in"_s, u"sign in already"_s})
        if (lower.contains(phrase))
            return true;
    for (const auto& phrase :
         {u"已经签到"_s, u"已签到"_s, u"今日签到过"_s, u"今天已经"_s, u"重复签到"_s, u"重复领取"_s})
        if (text.contains(phrase))
            return true;
    // An unknown code alone does not decide: the text has been searched as well by now.
    return false;
}

bool isTovraAlreadyCheckedInError(std::exception_ptr error)
{
    return isTovraAlreadyCheckedInError(ErrorParts::of(error));
}

} // namespace tovra
