/*
 * Supplies the diagnostics with facts about the running machine. Plain facts such as paths and
 * versions are answered at once by Qt, the page's frame or the application paths, while the slower
 * ones are coroutines that pass a request on to the helper, the service control, a child process
 * or a worker thread. Hashing goes from the source's sha256ForFile through sha256OfFile to
 * sha256OfDevice, which accepts a file only if its length stays the same during the read. Failures
 * of the coroutines are not caught here but reach the caller's await.
 */
#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include "pages/tovra/account/shell_formatters.h"

#include "common/app_path.h"
#include "common/utils.h"
#include "common/worker_task.h"
#include "helper/helper_client.h"
#include "helper/windows.h"
#include "views/frame_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

// stat follows symbolic links, so a link to a regular file passes. A path that cannot be examined
// gives false, like a folder or a pipe.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<QString> sha256OfDevice(QIODevice& device, qint64 size)
{
    // The smart pointer frees the context on every early return below. The OpenSSL calls report
    // success as 1, hence the comparisons with 1.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    // Reads the file in blocks: the whole file is never in memory.
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // A device of 2,500,000 bytes that fills each request gives 1,048,576, 1,048,576 and
        // 402,848 bytes, then 0, which ends the loop. An empty device ends at once with total
        // equal to a size of 0, and yields the digest of no bytes rather than none.
        const qint64 read = device.read(block.data(), block.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        total += read;
        // More than it had when opened: it is being written.
        if (total > size)
            return std::nullopt;
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(read)) != 1)
            return std::nullopt;
    }
    // Cut short while read: the digest of a part is not the file's.
    if (total != size)
        return std::nullopt;
    // The buffer has room for the longest digest OpenSSL knows; length then tells how much was
    // written, 32 bytes for SHA-256, which become 64 hexadecimal characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex().toUpper());
}

std::optional<QString> sha256OfFile(const QString& path)
{
    // The type is tested before opening, since merely opening a pipe can block until another
    // process takes the other end.
    if (!isRegularFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is taken once, after opening, and is what the bytes read are measured against.
    return sha256OfDevice(file, file.size());
}

LiveWindowsDiagnosticsSources::LiveWindowsDiagnosticsSources(Windows& windows, HelperClient& helper, PageFrame& frame)
    : windows_(windows), helper_(helper), frame_(frame)
{}

QDateTime LiveWindowsDiagnosticsSources::now() const { return QDateTime::currentDateTime(); }

QString LiveWindowsDiagnosticsSources::visibleAppVersion() const { return account::visibleAppVersion(frame_); }

QString LiveWindowsDiagnosticsSources::osVersion() const { return QSysInfo::prettyProductName(); }

QString LiveWindowsDiagnosticsSources::executablePath() const { return QCoreApplication::applicationFilePath(); }

QString LiveWindowsDiagnosticsSources::executableDirPath() const { return appPath().executableDirPath(); }

QString LiveWindowsDiagnosticsSources::homeDirPath() const { return appPath().homeDirPath(); }

QString LiveWindowsDiagnosticsSources::corePath() const { return appPath().corePath(); }

QString LiveWindowsDiagnosticsSources::helperPath() const { return appPath().helperPath(); }

QString LiveWindowsDiagnosticsSources::expectedCoreDigest() const { return frame_.coreDigest(); }

// Gathers the values afresh on each call, so a changed digest or token is picked up by the next
// collection.
DiagnosticPrivacy LiveWindowsDiagnosticsSources::privacy() const
{
    DiagnosticPrivacy privacy;
    privacy.secrets = {frame_.coreDigest(), helper_.token()};
    for (const QString& name :
         {qEnvironmentVariable("USER"), qEnvironmentVariable("USERNAME"), QDir::home().dirName()}) {
        // An unset variable reads as an empty string and is skipped. If USERNAME and the home
        // folder are both "dev", the name is listed once; "Dev" and "dev" are both kept, since the
        // test is case-sensitive.
        if (!name.trimmed().isEmpty() && !privacy.userNames.contains(name))
            privacy.userNames << name;
    }
    return privacy;
}

QCoro::Task<std::optional<QString>> LiveWindowsDiagnosticsSources::sha256ForFile(QString path)
{
    // The worker shares the path; the parameter keeps it until the await is
    // over (see worker_task.h).
    auto hashing = onWorker([file = path] { return sha256OfFile(file); });
    co_return co_await hashing;
}

QCoro::Task<std::optional<WindowsHelperServiceStatus>> LiveWindowsDiagnosticsSources::checkService()
{
    auto checking = windows_.checkService();
    co_return co_await checking;
}

QCoro::Task<bool> LiveWindowsDiagnosticsSources::pingHelper()
{
    auto pinging = helper_.pingHelper();
    co_return co_await pinging;
}

// Returns the log text as the helper gives it, without cleaning. A caller that wants to show it
// has to clean it first.
QCoro::Task<QString> LiveWindowsDiagnosticsSources::helperLogs()
{
    auto reading = helper_.getHelperLogs();
    co_return co_await reading;
}

QCoro::Task<QString> LiveWindowsDiagnosticsSources::localIpAddress()
{
    // Listing the interfaces may block on the system; off the UI thread.
    auto listing = QtConcurrent::run([] { return utils().getLocalIpAddress(); });
    // Awaiting the future suspends this coroutine instead of blocking its thread. The lambda
    // captures nothing, so it can run on after the caller has stopped waiting.
    co_return co_await listing;
}

QCoro::Task<std::optional<platform::ProcessOutput>>
LiveWindowsDiagnosticsSources::runTool(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    // The arguments stay a list all the way, so a value with spaces such as the tasklist filter
    // remains one argument.
    auto running = platform::SystemProcess::run(std::move(program), std::move(arguments), limit);
    co_return co_await running;
}

// Each call makes a new object around the same process-wide services. A check that outlasts its
// time-out still holds this pointer, so the frame has to live until such checks have ended, not
// just until the report is there.
std::shared_ptr<WindowsDiagnosticsSources> liveWindowsDiagnosticsSources(PageFrame& frame)
{
    return std::make_shared<LiveWindowsDiagnosticsSources>(windows(), helperClient(), frame);
}

} // namespace tovra::pages::settings
