#pragma once
// The client's generic texts for code that has no view to ask.
#include "l10n/app_localizations.h"

namespace tovra {

// The instance of the last load, taken on the first read and kept; since an
// instance always reads the current locale, it never goes stale. Throws
// std::logic_error when read before the first load.
const AppLocalizations& currentAppLocalizations();

} // namespace tovra
