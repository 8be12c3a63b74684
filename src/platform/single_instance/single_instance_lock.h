#pragma once
// `SingleInstanceLock`: keeps a second copy of the client from running. The
// lock is an exclusive flock(2) on the empty lock file "tovra.lock" of the
// home directory, taken without waiting and held by an open descriptor for
// the whole run; the system drops it when the process ends, however it ends,
// so a file left by a killed run is simply locked again. The descriptor is
// close-on-exec: a child (the core) never keeps the lock alive.
#include <QString>

namespace tovra::platform {

class SingleInstanceLock {
public:
    enum class Outcome {
        acquired,    // this process holds the lock (also when asked again)
        heldByOther, // another process holds it: the one case for exit code 0
        failed,      // anything else: the caller shows `error`
    };
    struct Result {
        Outcome outcome;
        QString error; // set for `failed`
    };

    explicit SingleInstanceLock(QString lockFilePath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Result acquire();
    bool isHeld() const { return fd_ >= 0; }
    const QString& lockFilePath() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

// The process-wide lock on appPath().lockFilePath(), made on first use.
SingleInstanceLock* singleInstanceLock();

} // namespace tovra::platform
