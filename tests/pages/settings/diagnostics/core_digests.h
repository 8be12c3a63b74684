#pragma once
// The core digest the diagnostics tests expect, and another one.
#include <QString>

namespace tovra::test {

inline const QString digest = QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08");
inline const QString otherDigest = QStringLiteral("2C26B46B68FFC68FF99B453C1D30413413422D706483BFA0F98A5E886266E7AE");

} // namespace tovra::test
