// The client's entry point: one run of the client (client_run.h) under a
// QApplication, as the tray is a widget.
#include "client_run.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    tovra::ClientRun::prepareApplication();
    QApplication app(argc, argv);
    tovra::ClientRun run(app);
    const QString startLink = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (const std::optional<int> code = run.start({.startLink = startLink}))
        return *code;
    return app.exec();
}
