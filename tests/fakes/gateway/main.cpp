// Runs stand-in gateways on 127.0.0.1 for the demo: tovraFakeGateway
// [first port, default 47880] [instances, default 1]. Each prints its base URL.
#include "fake_gateway.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int firstPort = args.size() > 1 ? args[1].toInt() : 47880;
    const int instances = args.size() > 2 ? args[2].toInt() : 1;
    QTextStream out(stdout);
    for (int i = 0; i < instances; ++i) {
        auto* gateway = new tovra::fake::FakeGateway(QStringLiteral("gateway-%1").arg(i + 1), &app);
        if (!gateway->listen(quint16(firstPort + i))) {
            QTextStream(stderr) << "cannot listen on 127.0.0.1:" << firstPort + i << Qt::endl;
            return 1;
        }
        out << gateway->name() << ' ' << gateway->baseUrl() << Qt::endl;
    }
    return app.exec();
}
