#pragma once
// The system's command-line tools the client drives ("sc", "cmd.exe",
// "tasklist.exe", "taskkill") and the elevation prompt, run with argument
// lists. Only these names run. On this platform they are our stand-ins in the
// folder of the client executable (the installation folder), and the
// elevation prompt is the stand-in "elevate", which can be told to decline.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace tovra::platform {

struct ProcessOutput {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

class SystemProcess {
public:
    // Runs a tool and captures its output: none when the name is not one of
    // the tools, the tool cannot be started, crashes or passes `limit` (it is
    // killed then).
    static QCoro::Task<std::optional<ProcessOutput>> run(QString program, QStringList arguments,
                                                         std::chrono::milliseconds limit);
    // Launches `file` with the parameter text through the elevation prompt
    // and returns as soon as it is launched or refused, without waiting for
    // the command. The result follows the platform's launch codes: above 32
    // when launched; 5 when the user declined; 2 when the file is unknown.
    static QCoro::Task<int> runas(QString file, QString parameters);
    // The executable a tool name stands for, "" for any other name.
    static QString toolPath(const QString& program);
};

} // namespace tovra::platform
