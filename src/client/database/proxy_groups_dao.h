#pragma once
#include "database/database.h"
#include "models/proxy_group.h"

namespace tovra {

class ProxyGroupsDao {
public:
    explicit ProxyGroupsDao(Database& db) : db_(db) {}
    const ProxyGroupsTable& proxyGroups() const { return db_.proxyGroups; }

    // The groups of one profile, by order key, those without one last.
    Selectable<QList<ProxyGroup>> query(qint64 profileId) const;

    // Replaces every stored group with these, keyed "a0", "a1", ... in list order.
    void setAllWithBatch(Batch& batch, const QList<ProxyGroup>& groups) const;

private:
    Database& db_;
};

} // namespace tovra
