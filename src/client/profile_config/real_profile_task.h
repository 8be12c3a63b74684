#pragma once
// The document the core runs, built from a profile's raw configuration, the
// local settings and the user's rules and groups: the YAML text sent with
// "setupConfig" and its MD5, which tells whether anything changed since the
// last send.
#include "models/make_real_profile_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tovra {

struct RealProfile {
    QString config; // the YAML text
    QString md5;    // lower-case hex MD5 of its UTF-8 bytes

    bool operator==(const RealProfile&) const = default;
};

// Builds on a background worker; the state is moved there, nothing is shared
// with the caller's thread. A raw configuration of the wrong shape fails the
// task with a ConfigTypeError, an unsafe provider path with a
// ProfileConfigError, as the worker threw them.
// `inspect`, when given, is handed the finished map on the worker before it
// is written (it must touch nothing the caller's thread uses meanwhile).
QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileState state,
                                             std::function<void(const Json&)> inspect = {});

namespace detail {
// The builder itself: a pure function of its input.
RealProfile makeRealProfileTask(MakeRealProfileState state, const std::function<void(const Json&)>& inspect = {});
// Its map, before it is written as YAML.
Json makeRealProfileConfig(MakeRealProfileState state);
} // namespace detail

} // namespace tovra
