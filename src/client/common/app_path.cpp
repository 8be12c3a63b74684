/*
 * Derives the client's file locations from three base folders and keeps one process-wide set of
 * them. appPath() returns the override while a ScopedAppPath lives, else a set built once from the
 * platform. Most getters just join strings, but asking for the scratch folder also sweeps old
 * files out of it, once per folder and process.
 */
#include "common/app_path.h"

#include "common/file_ext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>

#include <atomic>
#include <chrono>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
// Adds a slash just where one is missing: "/a" and "/a/" with "tmp" both give "/a/tmp".
QString join(const QString& dir, const QString& name) { return dir.endsWith(u'/') ? dir + name : dir + u'/' + name; }

// Microseconds since the epoch and eight random lower-case letters.
QString uniqueId()
{
    using namespace std::chrono;
    QString out = QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    auto* random = QRandomGenerator::system();
    // bounded(26) yields 0 to 25, so the letters run from a to z. They keep two names made in the
    // same microsecond apart.
    for (int i = 0; i < 8; ++i)
        out += QChar(u'a' + random->bounded(26));
    return out;
}

// Failures are only logged: the path is returned even when it is empty or could not be created.
QString platformDir(QStandardPaths::StandardLocation location, const char* what)
{
    QString dir = QStandardPaths::writableLocation(location);
    if (dir.isEmpty())
        qWarning().noquote() << "AppPath: the platform gives no" << what << "folder";
    else if (!makePrivateDirs(dir))
        qWarning().noquote() << "AppPath: cannot create the" << what << "folder" << dir;
    return dir;
}

// Scratch files are named "temp" and letters and digits (tempFilePath, and
// the downloads' "tempXXXXXX"). Only those go, so that a scratch folder that
// falls back to the home directory keeps everything else.
void removeEarlierScratchFiles(const QString& dir)
{
    if (dir.isEmpty())
        return;
    static QMutex mutex;
    static QSet<QString> swept;
    // The absolute, cleaned path is the key, so "/a/tmp" and "/a/x/../tmp" count as one folder.
    const QString key = QDir::cleanPath(QDir(dir).absolutePath());
    // Held until the sweep ends, so another thread cannot get the folder and create a file there
    // that this sweep would then delete.
    const QMutexLocker lock(&mutex);
    if (swept.contains(key))
        return;
    // Marked before the removal, so a file that cannot be removed is not tried again in this
    // process.
    swept.insert(key);
    // The whole name must match and needs at least one character after "temp": "temp12ab" goes,
    // "temp.txt" and plain "temp" stay.
    static const QRegularExpression scratchName(QRegularExpression::anchoredPattern(u"temp[0-9A-Za-z]+"_s));
    // Symbolic links and subfolders are left out, so the sweep neither follows a link nor
    // descends.
    const auto entries = QDir(key).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        if (scratchName.match(entry.fileName()).hasMatch() && !QFile::remove(entry.absoluteFilePath()))
            qWarning().noquote() << "AppPath: cannot remove the scratch file" << entry.absoluteFilePath();
}

std::atomic<const AppPath*> overridden{nullptr};
} // namespace

AppPath::AppPath(QString homeDir, QString tempDir, QString executableDir)
    : homeDir_(std::move(homeDir)), tempDir_(std::move(tempDir)), executableDir_(std::move(executableDir))
{}

AppPath AppPath::fromPlatform()
{
    QString home = platformDir(QStandardPaths::AppDataLocation, "application data");
    // Scratch files go to a folder of the user's own: the system's shared
    // temporary folder would let others guess and take the names first.
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QString temp = cache.isEmpty() ? QString() : join(cache, u"tmp"_s);
    if (temp.isEmpty() || !makePrivateDirs(temp)) {
        qWarning().noquote() << "AppPath: no private scratch folder; scratch files go to the home directory";
        // A copy, because home is still needed as the home directory below.
        temp = home;
    }
    return AppPath(std::move(home), std::move(temp), QCoreApplication::applicationDirPath());
}

QString AppPath::profilesPath() const { return join(homeDir_, u"profiles"_s); }
QString AppPath::getProfilePath(const QString& id) const { return join(profilesPath(), id + u".yaml"_s); }
QString AppPath::scriptsDirPath() const { return join(homeDir_, u"scripts"_s); }
QString AppPath::getScriptPath(const QString& id) const { return join(scriptsDirPath(), id + u".js"_s); }
QString AppPath::databasePath() const { return join(homeDir_, u"database.sqlite"_s); }
QString AppPath::configFilePath() const { return join(homeDir_, u"config.yaml"_s); }
QString AppPath::sharedPreferencesPath() const { return join(homeDir_, u"shared_preferences.json"_s); }
QString AppPath::lockFilePath() const { return join(homeDir_, u"tovra.lock"_s); }
QString AppPath::tempDirPath() const
{
    // Sweeping before the path is handed out keeps this run's own scratch files, which bear the
    // same kind of name, out of the sweep.
    removeEarlierScratchFiles(tempDir_);
    return tempDir_;
}
QString AppPath::tempFilePath() const { return join(tempDirPath(), u"temp"_s + uniqueId()); }
QString AppPath::corePath() const { return join(executableDir_, u"tovraCore.exe"_s); }
QString AppPath::helperPath() const { return join(executableDir_, u"tovraHelperService"_s + executableExtension()); }

const AppPath& appPath()
{
    // The override is read on every call, so a reference obtained under a ScopedAppPath must not
    // be kept beyond it.
    if (const AppPath* p = overridden.load())
        return *p;
    static const AppPath platform = AppPath::fromPlatform();
    return platform;
}

// paths_ is declared before previous_, so it is filled before its address is published. Nested
// scopes must end in reverse order, since each restores the pointer it found.
ScopedAppPath::ScopedAppPath(AppPath paths) : paths_(std::move(paths)), previous_(overridden.exchange(&paths_)) {}

ScopedAppPath::~ScopedAppPath() { overridden.store(previous_); }

} // namespace tovra
