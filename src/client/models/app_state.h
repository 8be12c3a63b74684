#pragma once
// The in-memory state of one run, built once at start-up; each field (but
// `loading`) is the start value of the state cell of the same role. Never
// stored, so there is no JSON form.
#include "common/fixed_list.h"
#include "common/record.h"
#include "enum/enum.h"
#include "models/brightness.h"
#include "models/delay_map.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/package.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QSizeF>

#include <optional>

namespace tovra {

using namespace Qt::StringLiterals;

// The style of the system bars; nothing on the desktop sets any part of it.
struct SystemUiOverlayStyle {
    using Self = SystemUiOverlayStyle;
    static constexpr std::string_view recordName = "SystemUiOverlayStyle";

    bool operator==(const SystemUiOverlayStyle&) const = default;
    static constexpr auto fields() { return std::tuple{}; }
};

template <>
struct JsonCodec<QSizeF> {
    static QString show(const QSizeF& v)
    {
        return u"Size("_s + detail::showDouble(v.width()) + u", "_s + detail::showDouble(v.height()) + u')';
    }
};

// Bounded lists show their entries, oldest first.
template <class T>
struct JsonCodec<FixedList<T>> {
    static QString show(const FixedList<T>& v) { return JsonCodec<QList<T>>::show(v.list()); }
};

struct AppState {
    using Self = AppState;
    static constexpr std::string_view recordName = "AppState";

    static constexpr qsizetype maxRequests = 1000;
    static constexpr qsizetype maxLogs = 1000;
    static constexpr qsizetype maxTraffics = 30;

    bool isInit = false;
    bool backBlock = false;
    PageLabel pageLabel = PageLabel::dashboard;
    QList<Package> packages;
    qint64 sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0;
    DelayMap delayMap;
    QList<Group> groups;
    qint64 checkIpNum = 0;
    Brightness brightness = Brightness::light; // the platform's, at start
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    FixedList<TrackerInfo> requests{maxRequests};
    qint64 version = 0; // the operating system's major version, at start
    FixedList<Log> logs{maxLogs};
    FixedList<Traffic> traffics{maxTraffics};
    Traffic totalTraffic;
    bool realTunEnable = false;
    bool loading = false;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

    // Field by field; the bounded lists compare by identity (FixedList).
    bool operator==(const AppState&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(isInit),       TOVRA_FIELD(backBlock),
                          TOVRA_FIELD(pageLabel),    TOVRA_FIELD(packages),
                          TOVRA_FIELD(sortNum),      TOVRA_FIELD(viewSize),
                          TOVRA_FIELD(sideWidth),    TOVRA_FIELD(delayMap),
                          TOVRA_FIELD(groups),       TOVRA_FIELD(checkIpNum),
                          TOVRA_FIELD(brightness),   TOVRA_FIELD(runTime),
                          TOVRA_FIELD(providers),    TOVRA_FIELD(localIp),
                          TOVRA_FIELD(requests),     TOVRA_FIELD(version),
                          TOVRA_FIELD(logs),         TOVRA_FIELD(traffics),
                          TOVRA_FIELD(totalTraffic), TOVRA_FIELD(realTunEnable),
                          TOVRA_FIELD(loading),      TOVRA_FIELD(systemUiOverlayStyle),
                          TOVRA_FIELD(coreStatus)};
    }
};

} // namespace tovra
