#pragma once
// A profile's override script: JavaScript whose `main` receives the raw
// configuration and returns the one the set-up goes on with.
//
// Each run is a process of its own, the script runner (tovraScriptRunner,
// beside the client's executable): the client hands it the script and the
// configuration (JSON) over a pipe and reads the outcome back as JSON, so a
// slow script never holds up the user interface, a script that passes the
// time limit is ended for certain (its process is killed), and its memory is
// bounded by the runner.
// Timers and fetch exist but do nothing: nothing they start could reach the
// result, which is the value `main` returns at once.
#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tovra {

// How long a script may run before it is ended: ten seconds unless set
// otherwise (tests shorten it). Read when a run starts.
std::chrono::milliseconds overrideScriptTimeLimit();
void setOverrideScriptTimeLimit(std::chrono::milliseconds limit);

// Ensures "proxy-providers" in `config` (an empty map when absent or null:
// the caller's map changes, so every script finds the key), then runs the
// script with `main(config)`. Completes with the map `main` returned; fails
// with a ProfileConfigError carrying the engine's exception text (its value,
// then a line feed and the stack when there is one), the time-out text or why
// the run could not end normally, and with a ConfigTypeError when the result
// is not a plain object or has no JSON form.
QCoro::Task<Json> handleEvaluate(QString script, Json& config);

} // namespace tovra
