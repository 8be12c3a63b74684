/*
 * Starts a client executable in a private home and on the xcb platform, then polls the X server
 * until one of its windows shows. The constructor launches the process, waitForWindow() looks the
 * window up by process id and title, and report() sums up output and outcome when that fails. The
 * destructor ends a process that still runs.
 */
#include "screenshots/separate_client.h"

#include "screenshots/x_top_level.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tovra::screenshots {

QStringList homeEnvironment(const QString& home)
{
    QStringList pairs;
    for (const QString& name : {u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_RUNTIME_DIR"_s}) {
        const QString dir = QDir(home).filePath(name.toLower());
        QDir().mkpath(dir);
        // The runtime folder has to be private to its owner; the same mode serves the other three.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        pairs.append(name + u'=' + dir);
    }
    return pairs;
}

SeparateClient::SeparateClient(const QString& program, const QString& home, const QStringList& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Pairs from the caller come last, so they win over the home folders. Splitting at the first
    // '=' keeps later ones in the value: "A=b=c" gives A and "b=c".
    for (const QString& pair : homeEnvironment(home) + environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(home);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, {});
}

SeparateClient::~SeparateClient()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

std::optional<QRect> SeparateClient::waitForWindow(const QString& title, std::chrono::milliseconds limit)
{
    if (!process_.waitForStarted(5000))
        return std::nullopt;
    // The limit counts from here, after the wait for the start, which has its own five seconds.
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        if (auto area = findTopLevel(process_.processId(), title))
            return area;
        QTest::qWait(100);
    }
    return std::nullopt;
}

QString SeparateClient::report()
{
    // readAll() drains the process's buffer, so the text is gathered in output_ and a second
    // report still holds the first one's output.
    output_ += QString::fromLocal8Bit(process_.readAll());
    QString state = process_.state() == QProcess::Running         ? u"still running"_s
                    : process_.error() == QProcess::FailedToStart ? u"not started: "_s + process_.errorString()
                                                                  : u"ended with code %1"_s.arg(process_.exitCode());
    return state + u"; its output:\n"_s + output_;
}

} // namespace tovra::screenshots
