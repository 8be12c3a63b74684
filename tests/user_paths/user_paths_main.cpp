#include "client_run.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

// The client's own order: the application prepared (contexts shared for the
// embedded browser, the style, the name), then the application object. The
// browser's sandbox refuses to run as root; only then is it turned off, and
// the run says so.
int main(int argc, char** argv)
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "running as root: the browser's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)\n");
    }
    tovra::ClientRun::prepareApplication();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
