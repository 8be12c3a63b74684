#pragma once
// The one-time initialisation of the process-wide state before the first
// frame, once the single-instance lock is held: the values resolved once
// (helper token, accent colour, package information), the settings through
// the migration, the state container, the stored profiles and the message
// catalogue. Every step waits for the one before; a failing step ends
// start-up with its error (the entry point then shows the error screen).

#include "common/locale_string.h"
#include "models/brightness.h"
#include "models/config.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace tovra {

class StateContainer;
namespace platform {
class ColourSource;
}

struct StartupData {
    std::unique_ptr<StateContainer> container;
    Config config;
    Locale locale;
};

// The Windows major version the client reports; the platform layer gives 10.
int systemVersion();

// The platform's accent colour and palette (its primary colour for each
// brightness), read once into the global state: the colour scheme's seed
// when the theme settings name no colour. A source that has none, or fails,
// leaves the accent at its default (GlobalState::defaultAccentColor) and no
// palette.
void initDynamicColor(const platform::ColourSource& colours);

// `platformLocale` is used when the settings name none (or one that does not
// parse); the brightness the state starts from is the colour source's at
// start. The colour source is read before anything else.
QCoro::Task<StartupData> initData(int version, const platform::ColourSource& colours, Locale platformLocale);

} // namespace tovra
