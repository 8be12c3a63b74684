#pragma once
// Checks on files that several tests share: permission bits, and a search of
// a folder tree for a secret in the encodings a grep over the disk would find.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace tovra::testing {

// The permission bits of the file or folder (0 when it does not exist).
inline unsigned modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Every file below `dir` whose bytes hold the secret as UTF-8, UTF-16, Base64
// (standard or URL-safe) or hexadecimal text.
inline QStringList filesHolding(const QString& dir, const QString& secret)
{
    const QByteArray utf8 = secret.toUtf8();
    QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    const QList<QByteArray> needles{utf8,
                                    utf16,
                                    utf8.toBase64(QByteArray::OmitTrailingEquals),
                                    utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                                    utf8.toHex(),
                                    utf8.toHex().toUpper()};
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        for (const auto& n : needles)
            if (bytes.contains(n)) {
                found.append(path);
                break;
            }
    }
    return found;
}

} // namespace tovra::testing
