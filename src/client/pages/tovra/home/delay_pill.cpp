/*
 * Classifies a delay pill by its displayed text: fixed words first, then the "ms" ending, then the
 * number itself. delayToneName turns the result into a string.
 */
#include "pages/tovra/home/delay_pill.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

DelayTone delayPillTone(const QString& text)
{
    if (text == u"超时"_s)
        return DelayTone::timeout;
    if (text == u"检测中"_s)
        return DelayTone::testing;
    if (!text.endsWith(u"ms"_s))
        return DelayTone::neutral;
    bool ok = false;
    // Only the part before the first space is parsed: "85 ms" gives 85 and good, "300 ms" is
    // neutral. "85ms" fails to parse, counts as 999 and is neutral.
    const qlonglong shown = text.section(u' ', 0, 0).toLongLong(&ok);
    return (ok ? shown : 999) < 300 ? DelayTone::good : DelayTone::neutral;
}

QString delayToneName(DelayTone tone)
{
    switch (tone) {
    case DelayTone::good:
        return u"good"_s;
    case DelayTone::testing:
        return u"testing"_s;
    case DelayTone::timeout:
        return u"timeout"_s;
    case DelayTone::neutral:
        break;
    }
    return u"neutral"_s;
}

} // namespace tovra::pages::home
