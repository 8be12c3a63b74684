// A locale cell for tests of localised views; it starts in Simplified Chinese.
#pragma once

#include "common/locale_string.h"
#include "providers/state_container.h"

namespace tovra::test {

inline const StateCellDef<Locale>& testLocaleCell()
{
    static const StateCellDef<Locale> def{QStringLiteral("testLocale"), CellLifetime::kept, [](CellRef&) {
                                              return Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")};
                                          }};
    return def;
}

} // namespace tovra::test
