// Runs stand-in gateways on 127.0.0.1 for the demo: tovraFakeGateway
// [first port, default 47880] [instances, default 1]. Each serves the demo's
// data behind its usual checks and prints its base URL, then one line per
// request: instance, method, path (never the query) and status. Beside them,
// on a free port, the support chat's page that their client settings name
// (its URL printed as "support <url>"), and the payment provider's page that
// the store's checkout answers name ("payment <url>", one for each demo
// account); each account has a store of its own, which all instances share,
// so an order paid on the provider's page is paid on each. When TOVRA_FAKE_GATEWAY_CONFIGURATION_FILE
// names a file, its bytes are the configuration download in place of the
// demo's (a long one does not fit in the environment). When
// TOVRA_FAKE_GATEWAY_CORE_ANSWERS_FILE names a file, the stand-in core's
// answers for the demo's configuration are written there first. When
// TOVRA_FAKE_GATEWAY_RECORDS_FILE names a file, the accounts' records (what
// their stores did, their passwords) are read from it at start and written
// to it after every change, so a next run goes on from them.
#include "demo_data.h"
#include "demo_records.h"
#include "fake_gateway.h"
#include "fake_store.h"
#include "payment_page.h"
#include "support_page.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool portOk = true;
    bool countOk = true;
    const int firstPort = args.size() > 1 ? args[1].toInt(&portOk) : 47880;
    const int instances = args.size() > 2 ? args[2].toInt(&countOk) : 1;
    QTextStream out(stdout);
    QByteArray configuration;
    if (const QString path = qEnvironmentVariable("TOVRA_FAKE_GATEWAY_CONFIGURATION_FILE"); !path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read the configuration " << path << Qt::endl;
            return 2;
        }
        configuration = file.readAll();
    }
    if (!portOk || !countOk || firstPort < 1 || instances < 1 || instances > 16 || firstPort + instances - 1 > 65535) {
        QTextStream(stderr) << "usage: tovraFakeGateway [first port] [instances, 1 to 16]" << Qt::endl;
        return 2;
    }
    if (const QString path = qEnvironmentVariable("TOVRA_FAKE_GATEWAY_CORE_ANSWERS_FILE"); !path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(tovra::fake::demoCoreAnswers()) < 0) {
            QTextStream(stderr) << "cannot write the core's answers to " << path << Qt::endl;
            return 2;
        }
    }
    auto* support = new tovra::fake::DemoSupportPage(&app);
    if (!support->listen()) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1 for the support page" << Qt::endl;
        return 1;
    }
    out << "support " << support->url() << Qt::endl;
    // The store of each demo account, with its own payment page.
    tovra::fake::FakeStore* stores[2] = {};
    const char* emails[2] = {tovra::fake::DemoAccount::email, tovra::fake::DemoRenewalAccount::email};
    for (int i = 0; i < 2; ++i) {
        stores[i] = new tovra::fake::FakeStore(&app);
        tovra::fake::serveDemoStore(*stores[i], emails[i]);
        auto* payment = new tovra::fake::DemoPaymentPage(*stores[i], &app);
        if (!payment->listen()) {
            QTextStream(stderr) << "cannot listen on 127.0.0.1 for the payment page" << Qt::endl;
            return 1;
        }
        out << "payment " << payment->url() << Qt::endl;
    }
    std::unique_ptr<tovra::fake::DemoRecords> records;
    if (const QString path = qEnvironmentVariable("TOVRA_FAKE_GATEWAY_RECORDS_FILE"); !path.isEmpty()) {
        records = std::make_unique<tovra::fake::DemoRecords>(
            path, QList<std::pair<QString, tovra::fake::FakeStore*>>{{QString::fromUtf8(emails[0]), stores[0]},
                                                                     {QString::fromUtf8(emails[1]), stores[1]}});
        if (const std::optional<QString> refused = records->load())
            QTextStream(stderr) << "the records in " << path << " are not used (" << *refused
                                << "): set aside, starting afresh" << Qt::endl;
        records->keep([path](const QString& fault) {
            QTextStream(stderr) << "the records in " << path << ' ' << fault << Qt::endl;
        });
    }
    for (int i = 0; i < instances; ++i) {
        auto* gateway = new tovra::fake::FakeGateway(QStringLiteral("gateway-%1").arg(i + 1), &app);
        tovra::fake::serveDemoData(*gateway, QDateTime::currentSecsSinceEpoch(), support->url(), configuration,
                                   stores[0], stores[1]);
        gateway->onRequest([&out, name = gateway->name()](const tovra::fake::GatewayLogEntry& entry) {
            out << name << ' ' << entry.method << ' ' << entry.path() << ' ' << entry.status << Qt::endl;
        });
        if (!gateway->listen(quint16(firstPort + i))) {
            QTextStream(stderr) << "cannot listen on 127.0.0.1:" << firstPort + i << Qt::endl;
            return 1;
        }
        out << gateway->name() << ' ' << gateway->baseUrl() << Qt::endl;
    }
    return app.exec();
}
