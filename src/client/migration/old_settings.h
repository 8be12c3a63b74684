#pragma once
// The conversion of settings kept in the older layout (settings version 0):
// there the settings object also held the profiles, override scripts and
// routing rules with text ids, several sections had other key names, and the
// core overrides lay apart. The conversion gives the settings object in the
// current form, the rows to store with new numeric ids, and the files those
// rows need (script texts, copies of profile files under their new ids).
//
// Converting reads and writes nothing; writing the files is a step of its own,
// so that a conversion that fails on a value of the wrong kind has touched
// nothing at all.
#include "common/traced_error.h"
#include "common/json.h"
#include "models/migration_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tovra {

// Old data that cannot be converted (a value of the wrong kind, a rule id that
// is no text); the text says where.
class OldSettingsError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// Old text ids and the new ids given to them (one table for scripts, rules and
// profiles: equal old ids get one new id), and the time stamped on converted
// scripts. Kept until the migration has finished, so that a migration cut
// short and run again gives the same ids and the same rows.
struct MigrationIds {
    QDateTime time;
    QHash<QString, qint64> ids;

    // The new id of the old one, drawn the first time it is asked for.
    qint64 idFor(const QString& old);

    QString toText() const;
    // Nothing for a text that is not one this type wrote.
    static std::optional<MigrationIds> fromText(const QString& text);
};

// A file the converted rows need, both paths relative to the home directory:
// a script's text to write, or a profile file to copy when it exists.
struct MigratedFile {
    QString path;
    std::optional<QByteArray> content;
    QString copyFrom;
};

struct OldSettingsConversion {
    MigrationData data;
    QList<MigratedFile> files;
};

// Whether an old id may name a file: not empty, not "." or "..", and free of
// "/", "\" and NUL. Profile files of other ids are not copied.
bool isPlainFileName(const QString& name);

// Converts the old settings object; new ids come from (and go into) `ids`.
OldSettingsConversion oldToNow(Json settings, MigrationIds& ids);

// Writes the scripts and copies the profile files that exist, each through a
// temporary file beside its target, private to the user (0600, folders 0700).
// Reads under `readHome`, writes under `writeHome`; fails with a FileError.
void writeMigratedFiles(const QList<MigratedFile>& files, const QString& readHome, const QString& writeHome);

} // namespace tovra
