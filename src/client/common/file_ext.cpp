/*
 * Funnels the writes into writeFileAtomically, which fills a temporary file and renames it over
 * the target. The throwing helpers make the parent folder first and turn a false result into a
 * FileError, while makePrivateDirs and writeFileAtomically report failure by their return value.
 * No state is kept between calls.
 */
#include "common/file_ext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtDebug>

namespace tovra {

using namespace Qt::StringLiterals;

namespace {
constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto privateDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

void ensureParent(const QString& path)
{
    if (!makePrivateDirs(parentOf(path)))
        throw FileError("Cannot create the folder of " + path.toStdString());
}
} // namespace

// Climbs to the nearest existing folder, then creates downwards so that each new level gets
// privateDir: with only /a present, /a/b/c makes /a/b first. Existing folders keep their
// permissions. The root is its own parent, which ends the recursion.
bool makePrivateDirs(const QString& dir)
{
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makePrivateDirs(parent))
        return false;
    // Another process may have made it meanwhile: that counts as success.
    return QDir().mkdir(absolute, privateDir) || QFileInfo(absolute).isDir();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Never fall back to writing the old file in place: a torn write would
    // leave a file that neither the old nor the new contents describe.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Narrowed before the first byte is written, not after the rename, so that the contents do not
    // sit under a wider mode meanwhile.
    file.setPermissions(privateFile);
    // A short write skips the commit, so the old file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// The group around `targetName` keeps an alternation whole: "a|b" matches "a.XXXXXX" and
// "b.XXXXXX", not a bare "a". The temporary file of a writer still at work matches too, so call
// this while none is writing these targets.
int removeAtomicWriteLeftovers(const QString& dir, const QString& targetName)
{
    // The suffix QSaveFile gives its named temporary file: "." and six letters.
    const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(u"(?:"_s + targetName + u")\\.[A-Za-z]{6}"_s));
    QDir folder(dir);
    int removed = 0;
    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!leftover.match(entry.fileName()).hasMatch())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
        else
            qWarning().noquote() << "Cannot remove the leftover" << entry.absoluteFilePath();
    }
    return removed;
}

void safeWriteAsBytes(const QString& path, const QByteArray& bytes)
{
    ensureParent(path);
    QString error;
    if (!writeFileAtomically(path, bytes, &error))
        throw FileError("Cannot write " + path.toStdString() + ": " + error.toStdString());
}

void safeWriteAsString(const QString& path, const QString& text) { safeWriteAsBytes(path, text.toUtf8()); }

void safeWriteAsBytesIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const QFileInfo info(path);
    // Asking for one byte more than expected exposes a file that grew after its size was taken. A
    // link or an unreadable file falls through to the write.
    if (info.isFile() && !info.isSymLink() && info.size() == bytes.size() && file.open(QIODevice::ReadOnly)
        && file.read(bytes.size() + 1) == bytes)
        return;
    file.close();
    safeWriteAsBytes(path, bytes);
}

void safeCopy(const QString& path, const QString& newPath)
{
    QFile source(path);
    if (!source.exists()) {
        safeWriteAsBytes(path, {});
        return;
    }
    if (!source.open(QIODevice::ReadOnly))
        throw FileError("Cannot read " + path.toStdString() + ": " + source.errorString().toStdString());
    safeWriteAsBytes(newPath, source.readAll());
}

void safeDelete(const QString& path)
{
    QFileInfo info(path);
    // `exists` follows links, so a dangling link needs the second test to be deleted at all.
    if (!info.exists() && !info.isSymLink())
        return;
    const bool removed = info.isDir() && !info.isSymLink() ? QDir().rmdir(path) : QFile::remove(path);
    // A failed removal counts only while the path is still there: another process may have deleted
    // it first.
    if (!removed && QFileInfo::exists(path))
        throw FileError("Cannot delete " + path.toStdString());
}

} // namespace tovra
