/*
 * Describes a connection as two nested value records: TrackerInfo holds the identity, counters and
 * matched rule, and its Metadata member holds the endpoints and the process. TrackerInfo marks
 * several fields as required, while Metadata marks none and gives each member a neutral or empty
 * default.
 */
#pragma once
// One connection the core tracks, with the addresses and origin of it.
#include "common/record.h"
#include "enum/enum.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tovra {

struct Metadata {
    using Self = Metadata;
    static constexpr std::string_view recordName = "Metadata";

    qint64 uid = 0;
    QString network;
    QString sourceIP;
    // Ports are text, so an unknown port can stay empty instead of becoming 0. Sorting them as
    // they stand is textual: "1080" comes before "443".
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    // Empty keeps a missing mode apart from every real value of the enumeration.
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QList<QString> sourceGeoIP;
    QList<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    bool operator==(const Metadata&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(uid),
                          TOVRA_FIELD(network),
                          TOVRA_FIELD(sourceIP),
                          TOVRA_FIELD(sourcePort),
                          TOVRA_FIELD(destinationIP),
                          TOVRA_FIELD(destinationPort),
                          TOVRA_FIELD(host),
                          TOVRA_FIELD(dnsMode),
                          TOVRA_FIELD(process),
                          TOVRA_FIELD(processPath),
                          TOVRA_FIELD(remoteDestination),
                          TOVRA_FIELD(sourceGeoIP),
                          TOVRA_FIELD(destinationGeoIP),
                          TOVRA_FIELD(destinationIPASN),
                          TOVRA_FIELD(sourceIPASN),
                          TOVRA_FIELD(specialRules),
                          TOVRA_FIELD(specialProxy)};
    }
};

struct TrackerInfo {
    using Self = TrackerInfo;
    static constexpr std::string_view recordName = "TrackerInfo";

    QString id;
    qint64 upload = 0;
    qint64 download = 0;
    // A default QDateTime is invalid, so a TrackerInfo{} has no usable start time until one is
    // set.
    QDateTime start;
    Metadata metadata;
    QList<QString> chains;
    QString rule;
    QString rulePayload;
    // No value means the speed is not known, which differs from a measured 0.
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

    bool operator==(const TrackerInfo&) const = default;
    static constexpr auto fields()
    {
        // The byte counters and speeds are the entries left without required(); the counters have
        // 0 to fall back on.
        return std::tuple{TOVRA_FIELD(id).required(),
                          TOVRA_FIELD(upload),
                          TOVRA_FIELD(download),
                          TOVRA_FIELD(start).required(),
                          TOVRA_FIELD(metadata).required(),
                          TOVRA_FIELD(chains).required(),
                          TOVRA_FIELD(rule).required(),
                          TOVRA_FIELD(rulePayload).required(),
                          TOVRA_FIELD(downloadSpeed),
                          TOVRA_FIELD(uploadSpeed)};
    }
};

} // namespace tovra
