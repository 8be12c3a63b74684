#pragma once
// One proxy group as the core reports it, with its members as Proxy records.
#include "common/record.h"
#include "enum/enum.h"
#include "models/proxy.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovra {

struct Group {
    using Self = Group;
    static constexpr std::string_view recordName = "Group";

    GroupType type = GroupType::Selector;
    QList<Proxy> all;
    std::optional<QString> now;
    std::optional<bool> hidden;
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    bool operator==(const Group&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(type).required().reader(&readType),
                          TOVRA_FIELD(all),
                          TOVRA_FIELD(now),
                          TOVRA_FIELD(hidden),
                          TOVRA_FIELD(testUrl),
                          TOVRA_FIELD(icon),
                          TOVRA_FIELD(name).required()};
    }

    // The core's spellings in any letter case ("URLTest", "url-test").
    static GroupType readType(const Json& j);

    // The name to show as chosen, given the user's choice ("" for none): the
    // core's own choice wins for groups whose selection it computes.
    QString getCurrentSelectedName(const QString& proxyName) const;
};

// The first group of that name.
std::optional<Group> getGroup(const QList<Group>& groups, const QString& name);

} // namespace tovra
