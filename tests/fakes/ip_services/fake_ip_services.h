// Stand-ins for the seven public IP-information services of the IP check, on
// 127.0.0.1: six over HTTPS (with the test certificate, see
// TrustTestCertificate) and the fifth in clear text, each answering at
// "/json" in the shape of its place in the table. Knobs per service: a delay,
// the status, an answer without its country key, no answer at all, or a body
// of the test's own.
#pragma once

#include "models/ip_info.h"
#include "network/ip_service.h"
#include "support/loopback_http_server.h"
#include "support/test_tls.h"

#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace tovra::test {

class FakeIpServices {
public:
    struct Knobs {
        std::chrono::milliseconds delay{0};
        int status = 200;
        bool withoutCountry = false;
        bool silent = false;
        std::optional<QByteArray> body = std::nullopt; // instead of the answer of its shape
    };

    FakeIpServices()
    {
        for (qsizetype i = 0; i < ipServiceCount; ++i) {
            if (i == plainIndex)
                servers_[i] = std::make_unique<LoopbackHttpServer>();
            else
                servers_[i] = std::make_unique<LoopbackHttpServer>(testTlsServerConfiguration());
            set(i, {});
        }
    }

    // What service i answers from now on.
    void set(qsizetype i, Knobs knobs)
    {
        LoopbackHttpServer::Answer a;
        a.status = knobs.status;
        a.body = knobs.body ? *knobs.body : shape(i, knobs.withoutCountry);
        a.contentType = "application/json; charset=utf-8";
        a.silent = knobs.silent;
        a.delay = knobs.delay;
        servers_[i]->answer("/json", a);
    }
    void setAll(const Knobs& knobs)
    {
        for (qsizetype i = 0; i < ipServiceCount; ++i)
            set(i, knobs);
    }

    // The address each service reports.
    static IpInfo answerOf(qsizetype i)
    {
        static constexpr std::array<const char*, ipServiceCount> countries{"JP", "US", "DE", "SG", "GB", "FR", "NL"};
        return IpInfo{QStringLiteral("203.0.113.%1").arg(i + 1), QString::fromLatin1(countries[i])};
    }

    // The endpoints in table order; each carries a query that no log line
    // may show.
    QStringList urls() const
    {
        QStringList out;
        for (const auto& server : servers_)
            out.append(server->url(QStringLiteral("/json?key=secret-%1").arg(server->port())));
        return out;
    }
    QList<IpService> table() const { return ipServiceTable(urls()); }

    qsizetype requests(qsizetype i) const { return servers_[i]->requests().size(); }
    qsizetype totalRequests() const
    {
        qsizetype n = 0;
        for (qsizetype i = 0; i < ipServiceCount; ++i)
            n += requests(i);
        return n;
    }

    int openConnections() const
    {
        int n = 0;
        for (const auto& server : servers_)
            n += server->openConnections();
        return n;
    }

    static constexpr qsizetype plainIndex = 4;

private:
    // The keys of the table: ip, then the country key of the service's shape.
    static QByteArray shape(qsizetype i, bool withoutCountry)
    {
        static constexpr std::array<const char*, ipServiceCount> ipKeys{"ip", "ip", "ip", "ip", "query", "ip", "ip"};
        static constexpr std::array<const char*, ipServiceCount> countryKeys{
            "country_code", "cc", "country_code", "cc", "countryCode", "country_code", "country"};
        const IpInfo info = answerOf(i);
        QByteArray body = QByteArray("{\"") + ipKeys[i] + "\":\"" + info.ip.toLatin1() + "\",\"org\":\"Example\"";
        if (!withoutCountry)
            body += QByteArray(",\"") + countryKeys[i] + "\":\"" + info.countryCode.toLatin1() + "\"";
        return body + "}";
    }

    std::array<std::unique_ptr<LoopbackHttpServer>, ipServiceCount> servers_;
};

} // namespace tovra::test
