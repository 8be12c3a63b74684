#pragma once
// The colour of a node's delay pill, read from the text it shows (so the
// comparison uses the shown number, after the service's multiplier).
#include <QString>

namespace tovra::pages::home {

// good: green; testing: amber; timeout: red; neutral: dark neutral ("--" too).
enum class DelayTone { good, testing, timeout, neutral };

DelayTone delayPillTone(const QString& text);
// "good", "testing", "timeout" or "neutral", for QML.
QString delayToneName(DelayTone tone);

} // namespace tovra::pages::home
