#pragma once
// Counts the child processes of a given process, from /proc: those of one
// executable that are running, or all of them, ended ones not yet reaped
// among them; a process's parent and program file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tovra::test {

namespace detail {
inline qint64 parentOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(1).toLongLong();
}

// `executable` empty: any.
inline int countChildren(const QString& executable, qint64 parentPid)
{
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (!executable.isEmpty()
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != executable)
            continue;
        if (parentOf(pid) == parentPid)
            ++count;
    }
    return count;
}
} // namespace detail

// `executable` is the canonical path of the program file.
inline int childProcesses(const QString& executable, qint64 parentPid)
{
    return detail::countChildren(executable, parentPid);
}

inline int allChildProcesses(qint64 parentPid) { return detail::countChildren(QString(), parentPid); }

// The parent of a process (-1 when it is gone), and the canonical path of its
// program file (empty when it is gone).
inline qint64 parentProcess(qint64 pid) { return detail::parentOf(QString::number(pid)); }
inline QString processExecutable(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

} // namespace tovra::test
