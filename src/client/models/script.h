#pragma once
// An override script: its row lives in the database, its text in the file
// named after its id in the scripts folder.
#include "common/record.h"

#include <QDateTime>

#include <optional>

namespace tovra {

struct Script {
    using Self = Script;
    static constexpr std::string_view recordName = "Script";

    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

    bool operator==(const Script&) const = default;
    static constexpr auto fields()
    {
        return std::tuple{TOVRA_FIELD(id), TOVRA_FIELD(label), TOVRA_FIELD(lastUpdateTime)};
    }
};

// The script's file: "<id>.js" in the scripts folder of the home directory.
QString scriptPath(const Script& script);
// The file's text (UTF-8); nothing when the file does not exist. A failure
// while reading an existing file raises a FileError.
std::optional<QString> scriptContent(const Script& script);

} // namespace tovra
