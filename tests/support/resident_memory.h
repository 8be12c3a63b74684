#pragma once
// The process's resident memory, read from the kernel's status of itself.
#include <QByteArray>
#include <QFile>

namespace tovra::test {

// In MiB; 0 where the kernel does not tell.
inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace tovra::test
