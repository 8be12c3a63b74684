/*
 * Takes an exclusive, non-blocking flock on a file and keeps the descriptor open for as long as
 * the lock is wanted. acquire() opens, checks and locks through a local descriptor and stores it
 * in fd_ only on success, so fd_ >= 0 means the lock is held. The failure paths leave fd_ at -1,
 * and acquire() may be called again.
 */
#include "platform/single_instance/single_instance_lock.h"

#include "common/app_path.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
} // namespace

SingleInstanceLock::SingleInstanceLock(QString lockFilePath) : path_(std::move(lockFilePath)) {}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptor releases the lock; the file itself stays.
    if (fd_ >= 0)
        ::close(fd_);
}

SingleInstanceLock::Result SingleInstanceLock::acquire()
{
    // A second open would be a separate lock owner to flock, so this process would collide with
    // itself and report heldByOther.
    if (fd_ >= 0)
        return {Outcome::acquired, {}};
    const QByteArray path = QFile::encodeName(path_);
    // Never follow a link planted at the lock's name, and never truncate: the
    // file is empty and stays so.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        const int error = errno;
        return {Outcome::failed, u"cannot open the lock file %1: %2"_s.arg(path_, systemError(error))};
    }
    // Checked on the open descriptor, not the path, so the file examined is the one that gets
    // locked.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Outcome::failed, u"the lock file %1 is not a regular file"_s.arg(path_)};
    }
    int rc = 0;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return {Outcome::heldByOther, {}};
        return {Outcome::failed, u"cannot lock %1: %2"_s.arg(path_, systemError(error))};
    }
    fd_ = fd;
    return {Outcome::acquired, {}};
}

SingleInstanceLock* singleInstanceLock()
{
    static SingleInstanceLock lock(appPath().lockFilePath());
    return &lock;
}

} // namespace tovra::platform
