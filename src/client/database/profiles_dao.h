#pragma once
#include "database/database.h"
#include "models/profile.h"

namespace tovra {

class ProfilesDao {
public:
    explicit ProfilesDao(Database& db) : db_(db) {}
    const ProfilesTable& profiles() const { return db_.profiles; }

    // All profiles in display order: by list position, those without one
    // last, then by id.
    Selectable<QList<Profile>> query() const;

    // Stores the list with each profile's position as its order and deletes
    // every other profile, in one batch.
    QCoro::Task<void> setAll(QList<Profile> profiles) const;
    void setAllWithBatch(Batch& batch, const QList<Profile>& profiles) const;
    // One upsert per row; nothing is deleted.
    void putAllWithBatch(Batch& batch, const QList<ProfilesCompanion>& rows) const;

private:
    Database& db_;
};

} // namespace tovra
