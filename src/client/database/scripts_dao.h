#pragma once
#include "database/database.h"
#include "models/script.h"

namespace tovra {

class ScriptsDao {
public:
    explicit ScriptsDao(Database& db) : db_(db) {}
    const ScriptsTable& scripts() const { return db_.scripts; }

    // The script of that id, or none.
    Selectable<std::optional<Script>> get(qint64 id) const;
    // Replaces every stored script with these.
    void setAllWithBatch(Batch& batch, const QList<Script>& scripts) const;

private:
    Database& db_;
};

} // namespace tovra
