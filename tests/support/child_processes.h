#pragma once
// Counts the running processes of one executable whose parent is a given
// process, from /proc.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tovra::test {

// `executable` is the canonical path of the program file.
inline int childProcesses(const QString& executable, qint64 parentPid)
{
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != executable)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == parentPid)
            ++count;
    }
    return count;
}

} // namespace tovra::test
