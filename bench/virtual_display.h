// A private X server for the benches that measure a window on a virtual
// display, as the user's desktop would show it.
#pragma once

#include "stop_process.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstring>

namespace tovra::bench {

using namespace Qt::StringLiterals;

// A private X server on a free display, ended with this object.
class VirtualDisplay {
public:
    bool start(QString* error)
    {
        // The server is given a number nobody holds, so that it takes the
        // display's lock as X servers do (with -displayfd it takes none, and
        // a test beside the bench that picks a free display by the locks
        // would claim the same one). A display taken between the look and
        // the start ends the server at once: the next number is tried.
        for (int number = 10; number < 100; ++number) {
            const QString lock = u"/tmp/.X%1-lock"_s.arg(number);
            const QString socket = u"/tmp/.X11-unix/X%1"_s.arg(number);
            if (QFileInfo::exists(lock) || QFileInfo::exists(socket))
                continue;
            xvfb_.start(u"Xvfb"_s, {u":"_s + QString::number(number), u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s,
                                    u"1280x1024x24"_s});
            if (!xvfb_.waitForStarted(5000)) {
                *error = u"Xvfb does not start: "_s + xvfb_.errorString();
                return false;
            }
            QElapsedTimer waited;
            waited.start();
            while (xvfb_.state() == QProcess::Running && waited.elapsed() < 10000 && !ours(lock, socket))
                xvfb_.waitForFinished(100);
            if (ours(lock, socket)) {
                name_ = u":"_s + QString::number(number);
                return true;
            }
            if (xvfb_.state() == QProcess::Running)
                break;
        }
        *error = u"Xvfb takes no display: "_s + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return false;
    }
    ~VirtualDisplay()
    {
        stopProcess(xvfb_, 5000);
    }
    QString name() const { return name_; }

private:
    // The lock names our server and its socket is there.
    bool ours(const QString& lock, const QString& socket) const
    {
        QFile file(lock);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        return file.readAll().trimmed().toLongLong() == xvfb_.processId() && QFileInfo::exists(socket);
    }

    QProcess xvfb_;
    QString name_;
};

// Takes the argument --display=:N out of the command line: the X server to
// measure on instead of a private one (empty when none is given).
inline QString takeDisplayArgument(int& argc, char** argv)
{
    QString display;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--display=", 10) == 0)
            display = QString::fromLocal8Bit(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return display;
}

} // namespace tovra::bench
