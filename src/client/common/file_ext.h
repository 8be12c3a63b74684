#pragma once
// File writes that do not fail on a missing file or folder. Every file is
// replaced atomically (written beside the old one, then renamed over it) and
// is private to the user; folders these helpers create are private too.
#include "common/traced_error.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tovra {

class FileError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// Creates the folder with its missing parents; the folders it creates get 0700.
bool makePrivateDirs(const QString& dir);

// Replaces the file's contents at once: a reader sees the old or the new
// contents, never a mixture, also when the writer dies half-way. The file ends
// up 0600. Gives false (and the reason in `error`) when it could not.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes from `dir` what writers killed inside writeFileAtomically left
// there: the temporary file "<target>.XXXXXX" (six ASCII letters) that the
// atomic write names where the file system cannot hold an unnamed one. Only
// siblings of targets whose whole name matches the regular expression
// `targetName` go, and only plain files. Gives how many were removed.
int removeAtomicWriteLeftovers(const QString& dir, const QString& targetName);

// Writes the file, creating it and its missing parent folders; fails with a
// FileError when the write does not succeed.
void safeWriteAsBytes(const QString& path, const QByteArray& bytes);
void safeWriteAsString(const QString& path, const QString& text);
// safeWriteAsBytes, unless the file holds these bytes already: each atomic
// write waits for the disk, on the thread that asks.
void safeWriteAsBytesIfChanged(const QString& path, const QByteArray& bytes);

// Copies the file over `newPath` (created with its folders when missing). A
// missing source is created empty and nothing is copied.
void safeCopy(const QString& path, const QString& newPath);

// Deletes the file, or the empty folder, when it exists; never recursively.
void safeDelete(const QString& path);

} // namespace tovra
