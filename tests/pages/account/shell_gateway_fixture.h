#pragma once
// The shell's tests against one stand-in gateway on loopback, in a fresh home:
// the preferences file, the sealing key and the session store over them.
#include "pages/tovra/account/tovra_session_store.h"

#include "gateway/gateway_fixture.h"

#include <QFile>

namespace tovra::test {

class ShellGatewayFixture : public GatewayFixture {
protected:
    void SetUp() override
    {
        startGateways(1);
        client = makeClient();
        sessions = std::make_unique<pages::account::TovraSessionStore>(prefs.get(), secrets, *client,
                                                                       [this] { return nowSeconds; });
    }

    // The preferences file as it lies on disk.
    QByteArray preferencesFile() const
    {
        QFile file(home + QStringLiteral("/shared_preferences.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A sign-in or refresh answer of the gateway.
    static QByteArray sessionAnswer(const QByteArray& access, qint64 expiresAt, const QByteArray& refresh = {},
                                    const QByteArray& user = "u-1")
    {
        QByteArray body = R"({"accessToken":")" + access + R"(","expiresAt":)" + QByteArray::number(expiresAt);
        if (!refresh.isEmpty())
            body +=
                R"(,"refreshToken":")" + refresh + R"(","refreshExpiresAt":)" + QByteArray::number(expiresAt + 86400);
        return body + R"(,"user":{"id":")" + user + R"("}})";
    }

    qint64 nowSeconds = QDateTime::currentSecsSinceEpoch();
    std::unique_ptr<GatewayClient> client;
    std::unique_ptr<pages::account::TovraSessionStore> sessions;
};

} // namespace tovra::test
