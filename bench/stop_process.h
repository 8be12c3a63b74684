// Ends a process a bench started: asked first, so that it can tidy up (the
// client ends its core, Xvfb its socket), killed when it has not ended
// within the given time (ten seconds unless said).
#pragma once

#include <QProcess>

namespace tovra::bench {

inline void stopProcess(QProcess& process, int askedMs = 10000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(askedMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

} // namespace tovra::bench
