/*
 * Finds a script's text through its id alone, so changing the label leaves the file in place. Each
 * call reads the disk again, as nothing is cached here.
 */
#include "models/script.h"

#include "common/app_path.h"
#include "common/file_ext.h"

#include <QFile>

namespace tovra {

QString scriptPath(const Script& script) { return appPath().getScriptPath(QString::number(script.id)); }

std::optional<QString> scriptContent(const Script& script)
{
    QFile file(scriptPath(script));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot read " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    return QString::fromUtf8(file.readAll());
}

} // namespace tovra
