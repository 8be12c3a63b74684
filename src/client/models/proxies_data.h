#pragma once
// The core's inventory of proxies and groups (the reply to "getProxies").
#include "common/record.h"
#include "models/group.h"

#include <QList>
#include <QString>

namespace tovra {

struct ProxiesData {
    using Self = ProxiesData;
    static constexpr std::string_view recordName = "ProxiesData";

    OrderedMap<QString, Json> proxies; // every proxy's and group's object by name
    QList<QString> all;                // the names in the core's order

    bool operator==(const ProxiesData&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(proxies).required(), TOVRA_FIELD(all).required()}; }

    // The same reading as fromJson<ProxiesData>, taking the reply's objects
    // over instead of copying them (a reply holds thousands).
    static ProxiesData take(Json&& data);

    // The groups in the core's order: the entries of `all` whose object has a
    // group type name, each with its member names replaced by the members'
    // records (names without an object are dropped). Fails like a reader on
    // a malformed group or member.
    QList<Group> groups() const;
};

} // namespace tovra
