#pragma once
// A home of the client's own in a temporary folder: the environment that
// points a client's data, cache, configuration (its key store) and
// bridge library there, for a run in this process or a launched one.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tovra::test {

class ClientHome {
public:
    ClientHome() { QDir().mkpath(home()); }

    bool isValid() const { return root.isValid(); }
    QString path(const QString& relative) const { return root.filePath(relative); }
    QString home() const { return root.filePath(QStringLiteral("data/tovra")); }
    QString homeFile(const QString& name) const { return QDir(home()).filePath(name); }
    QString registryFile() const { return root.filePath(QStringLiteral("config/tovra/registry.json")); }
    QString recordPath() const { return root.filePath(QStringLiteral("core-requests")); }
    static QString binDir() { return qEnvironmentVariable("TOVRA_BIN_DIR"); }

    // The variables, as name and value.
    QList<std::pair<QString, QString>> variables() const
    {
        return {{QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data"))},
                {QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache"))},
                {QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config"))},
                {QStringLiteral("TOVRA_QUOR_API_DIR"), binDir()},
                {QStringLiteral("TOVRA_FAKE_CORE_RECORD"), recordPath()}};
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables())
            env.insert(name, value);
        // The test's own display (a virtual X server under xvfb-run), else none.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")));
        return env;
    }
    // For a run in this process; before anything asks for a path.
    void applyHere() const
    {
        for (const auto& [name, value] : variables())
            qputenv(name.toUtf8().constData(), value.toUtf8());
    }

    QByteArray read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Every file under the client's folders with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        for (const QString& folder : {QStringLiteral("data"), QStringLiteral("config")}) {
            QDirIterator it(root.filePath(folder), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                files.insert(file, read(file));
            }
        }
        return files;
    }

    QTemporaryDir root;
};

} // namespace tovra::test
