#pragma once
// Table scripts: the override scripts' labels and update times; each
// script's text is in the file named by its id.
#include "database/table.h"

namespace tovra {

struct RawScript {
    using Self = RawScript;
    static constexpr std::string_view recordName = "RawScript";
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;
    bool operator==(const RawScript&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id), TOVRA_FIELD(label),
                          TOVRA_FIELD(lastUpdateTime).writer(&detail::millisJson)};
    }
    static const std::vector<ColumnInfo>& columnInfos();
};

struct ScriptsCompanion {
    using Self = ScriptsCompanion;
    using Row = RawScript;
    static constexpr std::string_view recordName = "ScriptsCompanion";
    Value<qint64> id;
    Value<QString> label;
    Value<QDateTime> lastUpdateTime;
    bool operator==(const ScriptsCompanion&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(id), TOVRA_FIELD(label), TOVRA_FIELD(lastUpdateTime)}; }
};

class ScriptsTable : public Table<ScriptsTable, RawScript, ScriptsCompanion> {
public:
    ScriptsTable()
        : Table(QStringLiteral("scripts"), QStringLiteral("id"))
    {
    }
};

// Table icon_records: part of every schema, never read or written.
struct IconRecord {
    using Self = IconRecord;
    static constexpr std::string_view recordName = "IconRecord";
    QString url;
    qint64 lastAccessed = 0;
    bool operator==(const IconRecord&) const = default;
    static constexpr auto fields() { return std::tuple{TOVRA_FIELD(url), TOVRA_FIELD(lastAccessed)}; }
    static const std::vector<ColumnInfo>& columnInfos();
};

class IconRecordsTable : public Table<IconRecordsTable, IconRecord, void> {
public:
    IconRecordsTable()
        : Table(QStringLiteral("icon_records"), QStringLiteral("url"))
    {
    }
};

} // namespace tovra
