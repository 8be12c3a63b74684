#pragma once
// A temporary folder holding the client's installation folder "install" and
// its home folder "home", as the diagnostics look at them.
#include "pages/settings/diagnostics/fake_machine.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::test {

class InstallFolder {
public:
    // Makes both folders and, with `executables`, the client's three
    // executables in the installation folder (two bytes each, "MZ").
    void make(bool executables = true)
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("install")));
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("home")));
        if (!executables)
            return;
        for (const char* name : {"tovra.exe", "tovraCore.exe", "tovraHelperService.exe"}) {
            QFile file(installed(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("MZ");
        }
    }

    // The machine's client, core, helper and folders are this folder's.
    void placeOn(FakeMachine& machine) const
    {
        machine.executable = installed(QStringLiteral("tovra.exe"));
        machine.executableDir = path(QStringLiteral("install"));
        machine.home = path(QStringLiteral("home"));
        machine.core = installed(QStringLiteral("tovraCore.exe"));
        machine.helper = installed(QStringLiteral("tovraHelperService.exe"));
    }

    QString root() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString installed(const QString& name) const { return dir_.filePath(QStringLiteral("install/") + name); }

private:
    QTemporaryDir dir_;
};

} // namespace tovra::test
