/*
 * Runs a fixed set of command-line tools found beside the client executable, as coroutines that
 * leave the calling thread free while they await the child. Both entry points pass the name
 * through toolPath() first, and the child belongs to the coroutine through OwnedProcess, so it
 * does not outlive the call. run() gives back the captured output; runas() turns the exit code of
 * the elevation helper into a launch code.
 */
#include "platform/process/system_process.h"

#include "common/app_path.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <memory>

namespace tovra::platform {

namespace {

// Launch codes of the platform's shell execution.
constexpr int launched = 42;
constexpr int fileNotFound = 2;
constexpr int accessDenied = 5;
constexpr int noAssociation = 31;

// The elevation stand-in exits with the platform's error code, of which an
// exit status here keeps the low 8 bits.
constexpr int elevationCancelled = 1223 & 0xFF;

// The elevation prompt waits for the user; our stand-in answers at once.
constexpr std::chrono::seconds elevationLimit{60};

// A process that ends with its owner: killed and reaped when still running.
struct ProcessDeleter {
    void operator()(QProcess* process) const
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // This wait blocks the calling thread, for at most a second.
            process->waitForFinished(1000);
        }
        delete process;
    }
};
using OwnedProcess = std::unique_ptr<QProcess, ProcessDeleter>;

QString baseName(const QString& program)
{
    QString name = program.toLower();
    if (name.endsWith(u".exe"_qs))
        name.chop(4);
    return name;
}

QString standInPath(const QString& name) { return QDir(appPath().executableDirPath()).filePath(name); }

} // namespace

QString SystemProcess::toolPath(const QString& program)
{
    static const QStringList tools{u"sc"_qs, u"cmd"_qs, u"tasklist"_qs, u"taskkill"_qs};
    // Case and an .exe ending do not matter, so CMD.EXE becomes cmd. A name with a folder in it is
    // not in the list and gives an empty result, which keeps callers to the fixed set.
    const QString name = baseName(program);
    return tools.contains(name) ? standInPath(name) : QString();
}

QCoro::Task<std::optional<ProcessOutput>> SystemProcess::run(QString program, QStringList arguments,
                                                             std::chrono::milliseconds limit)
{
    const QString path = toolPath(program);
    if (path.isEmpty())
        co_return std::nullopt;
    OwnedProcess process(new QProcess);
    process->setProgram(path);
    process->setArguments(arguments);
    // A tool that reads its input gets end of file at once instead of waiting for text that never
    // comes.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    auto watched = qCoro(process.get());
    auto starting = watched.waitForStarted(limit);
    if (!co_await starting)
        co_return std::nullopt;
    auto finishing = watched.waitForFinished(limit);
    // Returning here destroys process, and its deleter kills the tool that ran past the limit.
    if (!co_await finishing)
        co_return std::nullopt;
    // After a crash the exit code means nothing, so the output is dropped as well.
    if (process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    ProcessOutput output;
    output.exitCode = process->exitCode();
    output.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
    output.standardError = QString::fromLocal8Bit(process->readAllStandardError());
    co_return output;
}

QCoro::Task<int> SystemProcess::runas(QString file, QString parameters)
{
    if (toolPath(file).isEmpty())
        co_return fileNotFound;
    const QString elevate = standInPath(u"elevate"_qs);
    if (!QFileInfo(elevate).isExecutable())
        co_return noAssociation;
    OwnedProcess process(new QProcess);
    process->setProgram(elevate);
    // The parameter text goes over whole, as the platform hands it on.
    process->setArguments({file, parameters});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    auto watched = qCoro(process.get());
    auto starting = watched.waitForStarted(elevationLimit);
    if (!co_await starting)
        co_return noAssociation;
    auto finishing = watched.waitForFinished(elevationLimit);
    if (!co_await finishing || process->exitStatus() != QProcess::NormalExit)
        co_return noAssociation;
    // An exit status of 199, the low byte of 1223 (1223 - 1024), means the user declined and
    // becomes 5; a code not listed becomes 31.
    switch (process->exitCode()) {
    case 0:
        co_return launched;
    case elevationCancelled:
        co_return accessDenied;
    case fileNotFound:
        co_return fileNotFound;
    default:
        co_return noAssociation;
    }
}

} // namespace tovra::platform
