#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

// The client's order: contexts shared before the application object, so the
// browser can be loaded later from QML. The browser's sandbox refuses to run
// as root; only then is it turned off, and the run says so.
int main(int argc, char** argv)
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "running as root: the browser's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)\n");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
