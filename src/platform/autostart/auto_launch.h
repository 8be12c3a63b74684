#pragma once
// `AutoLaunch`: starts the client at sign-in, kept in the key store as the
// registry's per-user autostart entries are:
//
//   Software\Microsoft\Windows\CurrentVersion\Run                       <name> = "<path>" (text)
//   Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run  <name> = 02 00 .. 00 (12 bytes)
//
// The entry counts as on only when the Run value is exactly the path and the
// approval value is missing, shorter than 2 bytes, or has bit 0 of its first
// byte clear (03 is "turned off by the user").
#include "platform/key_store/key_store.h"

namespace tovra::platform {

class AutoLaunch {
public:
    // `appPath` is the full path of the executable, started with no arguments.
    AutoLaunch(KeyStore& store, QString appName, QString appPath);

    static QString runKeyPath();
    static QString approvedKeyPath();

    // Key store failures throw a KeyStoreError from each of these.
    bool isEnable() const;
    bool enable();
    bool disable();
    // Writes only when the wanted state differs from isEnable(); gives true
    // then, else the answer of enable() or disable().
    bool updateStatus(bool wanted);

    const QString& appName() const { return appName_; }
    const QString& appPath() const { return appPath_; }

private:
    KeyStore& store_;
    QString appName_;
    QString appPath_;
};

// The process-wide registrar: the name "tovra" and the running executable,
// over keyStore(). Made on first use.
AutoLaunch* autoLaunch();

} // namespace tovra::platform
