// A client's start-up as far as the single-instance lock and the links go,
// for tests with real processes: instance_peer <home> [link]
//
// With the lock taken it prints "ready", then "offer <url>" for each address
// an "install-config" link offers and "log <line>" for each log line, until
// its standard input closes. A later launch forwards its link, prints
// "forwarded" or "not forwarded: <why>" on standard error and exits 0. Any
// other failure prints "error: <why>" and exits 1, where the client shows its
// error screen.
#include "common/print.h"
#include "platform/single_instance/app_link_server.h"
#include "platform/single_instance/link_manager.h"
#include "platform/single_instance/single_instance_lock.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace tovra;
using namespace tovra::platform;

namespace {
void printLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}
void printLog(LogLevel, const QString& payload) { printLine(QStringLiteral("log ") + payload); }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: instance_peer <home> [link]\n", stderr);
        return 2;
    }
    const QString lockPath = args[1] + QStringLiteral("/tovra.lock");
    const QString link = args.value(2);
    const QString socketPath = AppLinkServer::socketPathFor(lockPath);

    SingleInstanceLock lock(lockPath);
    const auto result = lock.acquire();
    if (result.outcome == SingleInstanceLock::Outcome::heldByOther) {
        if (!link.isEmpty()) {
            QString error;
            if (forwardAppLink(socketPath, link, std::chrono::milliseconds(10000), &error))
                std::fputs("forwarded\n", stderr);
            else
                std::fprintf(stderr, "not forwarded: %s\n", qPrintable(error));
        }
        return 0;
    }
    if (result.outcome == SingleInstanceLock::Outcome::failed) {
        std::fprintf(stderr, "error: %s\n", qPrintable(result.error));
        return 1;
    }

    setLogSink(&printLog);
    AppLinkServer server(socketPath);
    QString error;
    if (!server.listen(&error)) {
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    LinkManager links;
    QObject::connect(&server, &AppLinkServer::linkReceived, &links, &LinkManager::receive);
    if (!link.isEmpty())
        links.receive(link);
    links.initAppLinksListen([](const QString& url) { printLine(QStringLiteral("offer ") + url); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    printLine(QStringLiteral("ready"));
    return app.exec();
}
