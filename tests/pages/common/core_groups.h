#pragma once
// The core's proxies and groups as the page tests write them: members by
// name, each a node of one plain kind.
#include "models/group.h"
#include "models/proxy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovra::test {

inline QList<Proxy> proxies(const QStringList& names)
{
    QList<Proxy> out;
    for (const QString& name : names)
        out.append(Proxy{name, QStringLiteral("Shadowsocks"), std::nullopt});
    return out;
}

inline Group group(const QString& name, const QStringList& members, std::optional<QString> now = std::nullopt)
{
    Group g;
    g.name = name;
    g.all = proxies(members);
    g.now = std::move(now);
    return g;
}

} // namespace tovra::test
