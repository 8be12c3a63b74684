/*
 * Checks the path object against fixed path texts and the file helpers against real files. Each
 * test builds its tree in its own temporary folder, which is deleted when the test ends. The path
 * that appPath() returns is process-wide, so tests set it through a scoped object that puts the
 * earlier one back. The file tests call a helper, then read content, permissions or existence back
 * from disk.
 */
#include "common/app_path.h"
#include "common/file_ext.h"
#include "support/file_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra {
namespace {

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed open the result is an empty string, so the caller goes on.
QString readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

using testing::modeOf;

TEST(AppPath, NamesEveryFileUnderTheHomeAndBesideTheExecutable)
{
    QTemporaryDir dir;
    // The executable's folder need not exist here, as the results are only compared as text.
    ScopedAppPath scoped(AppPath(dir.path() + "/home", dir.path() + "/tmp", QStringLiteral("/opt/tovra")));
    const AppPath& p = appPath();
    const QString home = dir.path() + "/home";
    const std::pair<QString, QString> cases[] = {
        {p.homeDirPath(), home},
        {p.profilesPath(), home + "/profiles"},
        {p.getProfilePath(QStringLiteral("42")), home + "/profiles/42.yaml"},
        {p.scriptsDirPath(), home + "/scripts"},
        {p.getScriptPath(QStringLiteral("7")), home + "/scripts/7.js"},
        {p.databasePath(), home + "/database.sqlite"},
        {p.configFilePath(), home + "/config.yaml"},
        {p.sharedPreferencesPath(), home + "/shared_preferences.json"},
        {p.lockFilePath(), home + "/tovra.lock"},
        {p.corePath(), QStringLiteral("/opt/tovra/tovraCore.exe")},
        {p.helperPath(), QStringLiteral("/opt/tovra/tovraHelperService.exe")},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
    EXPECT_EQ(AppPath::executableExtension(), QStringLiteral(".exe"));
}

TEST(AppPath, TempFilePathIsNewOnEveryCall)
{
    QTemporaryDir dir;
    AppPath p(dir.path(), dir.path() + "/tmp", dir.path());
    QSet<QString> names;
    // The loop itself creates no file under these names, so they must differ without the caller's
    // help. The set drops duplicates: one repeat would leave 99.
    for (int i = 0; i < 100; ++i) {
        const QString name = p.tempFilePath();
        EXPECT_TRUE(name.startsWith(dir.path() + "/tmp/temp")) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 100);
}

TEST(AppPath, ScopedPathsRestoreTheEarlierOnes)
{
    QTemporaryDir a, b;
    ScopedAppPath outer(AppPath(a.path(), a.path(), a.path()));
    {
        // Destroyed at the closing brace, before the outer one, so the last check sees the outer
        // home again.
        ScopedAppPath inner(AppPath(b.path(), b.path(), b.path()));
        EXPECT_EQ(appPath().homeDirPath(), b.path());
    }
    EXPECT_EQ(appPath().homeDirPath(), a.path());
}

TEST(FileExt, WriteCreatesPrivateFoldersAndFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/c.txt";
    safeWriteAsString(path, QStringLiteral("héllo"));
    EXPECT_EQ(readAll(path), QStringLiteral("héllo"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir.path() + "/a"), 0700);
    EXPECT_EQ(modeOf(dir.path() + "/a/b"), 0700);
    // The new text is shorter than the old, so appending or failing to cut the file would leave
    // bytes of the first write behind.
    safeWriteAsBytes(path, QByteArray("x"));
    EXPECT_EQ(readAll(path), QStringLiteral("x"));
    // Hidden files are listed too, so a temporary file left beside the target by either write
    // would fail this.
    EXPECT_TRUE(QDir(dir.path() + "/a/b").entryList(QDir::Files | QDir::Hidden) == QStringList{"c.txt"});
}

TEST(FileExt, WriteIntoAFileInPlaceOfAFolderFails)
{
    QTemporaryDir dir;
    safeWriteAsString(dir.path() + "/file", QStringLiteral("x"));
    EXPECT_THROW(safeWriteAsString(dir.path() + "/file/inner.txt", QStringLiteral("y")), FileError);
}

TEST(FileExt, CopyAndDeleteDoNotFailOnMissingFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/p/missing.yaml";
    const QString target = dir.path() + "/q/copy.yaml";
    // A missing source is not an error: it is created empty along with its folder, and no target
    // appears.
    safeCopy(missing, target);
    EXPECT_TRUE(QFileInfo::exists(missing));
    EXPECT_EQ(QFileInfo(missing).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(target));

    safeWriteAsString(missing, QStringLiteral("mode: rule\n"));
    safeCopy(missing, target);
    EXPECT_EQ(readAll(target), QStringLiteral("mode: rule\n"));

    safeDelete(target);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The target is already gone, so this second delete covers the missing file.
    EXPECT_NO_THROW(safeDelete(target));
}

} // namespace
} // namespace tovra
