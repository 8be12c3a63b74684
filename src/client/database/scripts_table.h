#pragma once
// Table scripts: the override scripts' labels and update times; each
// script's text is in the file named by its id.
#include "database/table.h"
#include "models/script.h"

namespace tovra {

#define TOVRA_SCRIPTS_COLUMNS(COLUMN)                                                                                  \
    COLUMN(id, qint64, "id", rowKey(), Same<&Script::id>)                                                              \
    COLUMN(label, QString, "label", plain(), Same<&Script::label>)                                                     \
    COLUMN(lastUpdateTime, QDateTime, "last_update_time", plain(), Same<&Script::lastUpdateTime>)

TOVRA_ROW_RECORD(RawScript, TOVRA_SCRIPTS_COLUMNS)
TOVRA_COMPANION(ScriptsCompanion, RawScript, TOVRA_SCRIPTS_COLUMNS, TOVRA_NO_COLUMNS)

class ScriptsTable : public Table<ScriptsTable, RawScript, ScriptsCompanion> {
public:
    static constexpr QStringView kName = u"scripts";

    ScriptsTable() : Table(kName.toString(), Columns::id) {}
};

// Table icon_records: part of every schema, never read or written.
#define TOVRA_ICON_RECORDS_COLUMNS(COLUMN)                                                                             \
    COLUMN(url, QString, "url", plain(), Unmapped)                                                                     \
    COLUMN(lastAccessed, qint64, "last_accessed", plain(), Unmapped)

TOVRA_ROW_RECORD(IconRecord, TOVRA_ICON_RECORDS_COLUMNS)

class IconRecordsTable : public Table<IconRecordsTable, IconRecord, void> {
public:
    static constexpr QStringView kName = u"icon_records";

    IconRecordsTable() : Table(kName.toString(), Columns::url) {}
};

} // namespace tovra
