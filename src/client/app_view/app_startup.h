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

struct StartupData {
    std::unique_ptr<StateContainer> container;
    Config config;
    Locale locale;
};

// The Windows major version the client reports; the platform layer gives 10.
int systemVersion();

// `platformLocale` is used when the settings name none (or one that does not
// parse); `brightness` is the platform's at start.
QCoro::Task<StartupData> initData(int version, Brightness brightness, Locale platformLocale);

} // namespace tovra
