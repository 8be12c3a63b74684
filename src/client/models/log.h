#pragma once
// One log line, of the core or of the client. Its time stamp is always the
// local time at which the line was made or read; the core's own is not used.
#include "common/record.h"
#include "enum/enum.h"

#include <QString>

namespace tovra {

struct Log {
    using Self = Log;
    static constexpr std::string_view recordName = "Log";

    LogLevel logLevel = LogLevel::info;
    QString payload;
    QString dateTime;

    bool operator==(const Log&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(logLevel).key("LogLevel"), TOVRA_FIELD(payload).key("Payload"),
                          TOVRA_FIELD(dateTime).reader(&stampRead).missing(&stampNow)};
    }

    // A client line: level info, stamped now.
    static Log app(const QString& payload);

    // "YYYY-MM-DD HH:MM:SS" of the local time now.
    static QString stampNow();

private:
    static QString stampRead(const Json&) { return stampNow(); }
};

} // namespace tovra
