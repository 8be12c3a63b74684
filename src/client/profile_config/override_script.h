#pragma once
// A profile's override script: JavaScript whose `main` receives the raw
// configuration and returns the one the set-up goes on with.
//
// Each run has an engine of its own on a short-lived worker thread, so a slow
// script never holds up the user interface; a watchdog stops it after
// overrideScriptTimeLimit. Timers and fetch exist but do nothing: nothing they
// start could reach the result, which is the value `main` returns at once.
#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra {

inline constexpr std::chrono::seconds overrideScriptTimeLimit{10};

// Ensures "proxy-providers" in `config` (an empty map when absent or null:
// the caller's map changes, so every script finds the key), then runs the
// script with `main(config)`. Completes with the map `main` returned; fails
// with a ProfileConfigError carrying the engine's exception text (its value,
// then a line feed and the stack when there is one) or the time-out text, and
// with a ConfigTypeError when the result is not a plain object.
QCoro::Task<Json> handleEvaluate(QString script, Json& config);

} // namespace tovra
