#pragma once
// Where the client keeps its files: the home directory (the per-user
// application data folder) with the profiles, scripts, database, preferences,
// placeholder configuration and lock file under it, a private folder for
// scratch files, and the folder of the running executable with the proxy core
// and the helper service beside it.
//
// The platform answers at once here, so the getters are plain calls.
#include <QString>

namespace tovra {

using namespace Qt::StringLiterals;

class AppPath {
public:
    AppPath(QString homeDir, QString tempDir, QString executableDir);

    // The per-user application data folder and a private scratch folder in the
    // per-user cache, both created (0700) when missing.
    static AppPath fromPlatform();

    QString homeDirPath() const { return homeDir_; }
    QString profilesPath() const;
    QString getProfilePath(const QString& id) const;
    QString scriptsDirPath() const;
    QString getScriptPath(const QString& id) const;
    QString databasePath() const;
    QString configFilePath() const;
    QString sharedPreferencesPath() const;
    QString lockFilePath() const;
    // The private scratch folder. Its first use in a run removes the scratch
    // files that earlier runs left there: a run killed in the middle of a
    // download leaves a whole profile behind. (Not at start-up: a second
    // launch, which ends at once, must not take a running client's files.)
    QString tempDirPath() const;
    // A new name in the scratch folder on every call.
    QString tempFilePath() const;

    QString executableDirPath() const { return executableDir_; }
    static QString executableExtension() { return u".exe"_s; }
    QString corePath() const;
    QString helperPath() const;

private:
    QString homeDir_;
    QString tempDir_;
    QString executableDir_;
};

// The process-wide paths, made from the platform on first use.
const AppPath& appPath();

// Tests point the process-wide paths somewhere else (a temporary folder) for
// the life of this object.
class ScopedAppPath {
public:
    explicit ScopedAppPath(AppPath paths);
    ~ScopedAppPath();
    ScopedAppPath(const ScopedAppPath&) = delete;
    ScopedAppPath& operator=(const ScopedAppPath&) = delete;

private:
    AppPath paths_;
    const AppPath* previous_;
};

} // namespace tovra
