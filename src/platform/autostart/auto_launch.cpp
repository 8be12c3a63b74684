/*
 * Turns start at sign-in on and off through two key store values under the app's name: the command
 * to run and the approval flag. isEnable() judges both together, enable() writes both and
 * disable() removes both; updateStatus() compares first.
 */
#include "platform/autostart/auto_launch.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
// Approved and enabled: first byte 2, then eleven zero bytes.
QByteArray approvedValue()
{
    QByteArray bytes(12, '\0');
    bytes[0] = 2;
    return bytes;
}
} // namespace

AutoLaunch::AutoLaunch(KeyStore& store, QString appName, QString appPath)
    : store_(store), appName_(std::move(appName)), appPath_(std::move(appPath))
{}

QString AutoLaunch::runKeyPath() { return u"Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s; }

QString AutoLaunch::approvedKeyPath()
{
    return u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"_s;
}

bool AutoLaunch::isEnable() const
{
    const auto run = store_.value(runKeyPath(), appName_);
    if (!run || !run->isText() || std::get<QString>(run->data) != appPath_)
        return false;
    const auto approved = store_.value(approvedKeyPath(), appName_);
    if (!approved || !approved->isBinary())
        return true;
    const QByteArray& bytes = std::get<QByteArray>(approved->data);
    // The size test also keeps bytes[0] off an empty value. A first byte of 2 gives 2 & 1 = 0, on;
    // 3 gives 1, off.
    return bytes.size() < 2 || (bytes[0] & 1) == 0;
}

bool AutoLaunch::enable()
{
    store_.setValue(runKeyPath(), appName_, KeyValue::text(appPath_));
    // Overwrites an approval left at 3, which would keep isEnable() false despite a correct Run
    // value.
    store_.setValue(approvedKeyPath(), appName_, KeyValue::binary(approvedValue()));
    return true;
}

bool AutoLaunch::disable()
{
    store_.removeValue(runKeyPath(), appName_);
    store_.removeValue(approvedKeyPath(), appName_);
    return true;
}

bool AutoLaunch::updateStatus(bool wanted)
{
    if (wanted == isEnable())
        return true;
    return wanted ? enable() : disable();
}

AutoLaunch* autoLaunch()
{
    // The path is read once, on the first call, which must come after the QCoreApplication is
    // made.
    static AutoLaunch instance(keyStore(), u"tovra"_s, QCoreApplication::applicationFilePath());
    return &instance;
}

} // namespace tovra::platform
