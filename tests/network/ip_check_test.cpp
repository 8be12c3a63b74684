// The public-IP check against seven stand-in IP services on loopback.
#include "common/print.h"
#include "fakes/ip_services/fake_ip_services.h"
#include "models/state_snapshots.h"
#include "network/cancel_token.h"
#include "network/request.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tovra;
using namespace std::chrono_literals;
using tovra::test::FakeIpServices;

namespace {

// The client's own log lines while it lives.
class AppLog {
public:
    AppLog()
    {
        lines().clear();
        setLogSink(&keep);
    }
    ~AppLog() { setLogSink(nullptr); }
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    static int count(const QString& prefix)
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static void keep(LogLevel level, const QString& payload) { lines().append(enumQText(level) + u' ' + payload); }
};

class IpCheckTest : public ::testing::Test {
protected:
    void SetUp() override { request.setIpServices(services.table()); }

    Result<IpInfo> check(std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>())
    {
        return tovra::test::runTask(request.checkIp(std::move(token)));
    }
    // No connection to a stand-in is left open: the requests that lost were
    // stopped, not left to run to their limit.
    bool allClosed() const
    {
        return QTest::qWaitFor([this] { return services.openConnections() == 0; }, 20000);
    }

    tovra::test::TrustTestCertificate trust;
    FakeIpServices services;
    Request request;
    AppLog log;
};

const Result<IpInfo> noData{};

QCoro::Task<void> checkInto(Request& request, std::optional<Result<IpInfo>>* out)
{
    *out = co_await request.checkIp(std::make_shared<CancelToken>());
}

} // namespace

TEST_F(IpCheckTest, TheQuickestUsableAnswerWinsAndTheRestAreStopped)
{
    services.setAll({.silent = true});
    // Late enough that every request has gone out before the answer, even
    // with seven TLS handshakes on a busy machine.
    services.set(2, {.delay = 1500ms});
    auto token = std::make_shared<CancelToken>();
    const Result<IpInfo> result = check(token);
    EXPECT_EQ(result, Result<IpInfo>::success(FakeIpServices::answerOf(2)));
    EXPECT_EQ(toString(result),
              "Result<IpInfo>(data: IpInfo(ip: 203.0.113.3, countryCode: DE), type: ResultType.success, message: )");
    // The check cancels its token once it has a result.
    EXPECT_TRUE(token->isCancelled());
    EXPECT_TRUE(allClosed());
    for (qsizetype i = 0; i < ipServiceCount; ++i) {
        EXPECT_EQ(services.requests(i), 1) << i;
    }
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error"_s), 0) << AppLog::lines().join('\n').toStdString();
}

TEST_F(IpCheckTest, EveryShapeOfTheTableIsRead)
{
    for (qsizetype winner = 0; winner < ipServiceCount; ++winner) {
        services.setAll({.silent = true});
        services.set(winner, {});
        EXPECT_EQ(check().data, FakeIpServices::answerOf(winner)) << winner;
    }
    // The plain-HTTP service is the fifth.
    EXPECT_TRUE(services.urls()[FakeIpServices::plainIndex].startsWith(u"http://"_s));
    EXPECT_EQ(services.urls().filter(u"https://"_s).size(), ipServiceCount - 1);
}

TEST_F(IpCheckTest, AFirstAnswerWithoutItsCountryLosesToALaterOne)
{
    services.setAll({.silent = true});
    services.set(0, {.withoutCountry = true});
    services.set(5, {.delay = 200ms});
    EXPECT_EQ(check(), Result<IpInfo>::success(FakeIpServices::answerOf(5)));
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error invalid json"_s), 1)
        << AppLog::lines().join('\n').toStdString();
}

// Seven failures of one kind give success without data; the log says why,
// and never shows an endpoint's query.
TEST_F(IpCheckTest, SevenFailuresGiveSuccessWithoutData)
{
    struct Case {
        const char* name;
        FakeIpServices::Knobs knobs;
        const char* logged; // the line every failure writes
    };
    const Case cases[] = {
        {"server error", {.status = 500}, "warning [APP] checkIp error status 500: GET "},
        {"not found", {.status = 404}, "warning [APP] checkIp error status 404: GET "},
        {"without country", {.withoutCountry = true}, "warning [APP] checkIp error invalid json"},
        {"not json", {.body = QByteArray("<html>busy</html>")}, "warning [APP] checkIp error invalid json"},
        {"a list", {.body = QByteArray("[1,2]")}, "warning [APP] checkIp error invalid json"},
        {"numbers",
         {.body = QByteArray(R"({"ip":1,"query":2,"cc":3,"country":4,"country_code":5,"countryCode":6})")},
         "warning [APP] checkIp error invalid json"},
        {"empty 200", {.body = QByteArray()}, "info [APP] checkIp data empty"},
        {"no content", {.status = 204, .body = QByteArray()}, "info [APP] checkIp data empty"},
        {"accepted", {.status = 202}, "info [APP] checkIp data empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppLog::lines().clear();
        services.setAll(c.knobs);
        const qsizetype before = services.totalRequests();
        EXPECT_EQ(check(), noData);
        EXPECT_EQ(services.totalRequests() - before, ipServiceCount);
        EXPECT_EQ(AppLog::count(QString::fromUtf8(c.logged)), ipServiceCount)
            << AppLog::lines().join('\n').toStdString();
        EXPECT_FALSE(AppLog::lines().join('\n').contains(u"secret"_s));
    }
}

TEST_F(IpCheckTest, ServicesThatCannotBeReachedFail)
{
    // Nobody listens on these ports.
    QStringList urls;
    for (qsizetype i = 0; i < ipServiceCount; ++i) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        urls.append(u"https://127.0.0.1:%1/json?key=secret"_s.arg(probe.serverPort()));
    }
    request.setIpServices(ipServiceTable(urls));
    EXPECT_EQ(check(), noData);
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error ConnectionRefusedError: GET https://127.0.0.1:"_s),
              ipServiceCount);
    EXPECT_FALSE(AppLog::lines().join('\n').contains(u"secret"_s));
}

TEST_F(IpCheckTest, ACancelledTokenGivesCancelledAndStopsTheRequests)
{
    services.setAll({.silent = true});
    auto token = std::make_shared<CancelToken>();
    // Cancelled once every service holds its request, however slow the
    // handshakes are on a busy machine.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (services.totalRequests() == ipServiceCount)
            token->cancel();
    });
    poll.start(5ms);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(check(token), Result<IpInfo>::error(u"cancelled"_s));
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(services.totalRequests(), ipServiceCount);
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error"_s), 0);

    // A token cancelled before the check: nothing is asked.
    EXPECT_EQ(check(token), Result<IpInfo>::error(u"cancelled"_s));
    EXPECT_EQ(services.totalRequests(), ipServiceCount);
}

// The services a release asks: seven, in the table's order of shapes, each
// read by the reader of its place. The answers are written by hand in each
// service's documented form; no test asks the services themselves.
TEST(IpServiceTable, ThePublicServicesAreSevenAndEachReaderReadsItsServicesAnswer)
{
    struct Service {
        const char* url;
        const char* answer;
        IpInfo found;
    };
    const Service services[] = {
        {"https://ipapi.co/json/",
         R"({"ip":"203.0.113.7","network":"203.0.113.0/24","version":"IPv4","city":"Tokyo","region":"Tokyo",
             "country":"JP","country_name":"Japan","country_code":"JP","country_code_iso3":"JPN","in_eu":false,
             "latitude":35.6895,"longitude":139.6917,"timezone":"Asia/Tokyo","asn":"AS64500","org":"Example"})",
         {u"203.0.113.7"_s, u"JP"_s}},
        {"https://api.myip.com/",
         R"({"ip":"203.0.113.8","country":"United States","cc":"US"})",
         {u"203.0.113.8"_s, u"US"_s}},
        {"https://api.ip.sb/geoip",
         R"({"organization":"Example","longitude":8.6843,"timezone":"Europe/Berlin","isp":"Example","offset":3600,
             "asn":64500,"asn_organization":"Example","country":"Germany","ip":"203.0.113.9","latitude":50.1188,
             "continent_code":"EU","country_code":"DE"})",
         {u"203.0.113.9"_s, u"DE"_s}},
        {"https://ident.me/json",
         R"({"ip":"203.0.113.10","aso":"Example","asn":64500,"type":"hosting","continent":"AS","cc":"SG",
             "country":"Singapore","city":"Singapore","postal":"018989","latitude":1.2897,"longitude":103.8501,
             "tz":"Asia/Singapore"})",
         {u"203.0.113.10"_s, u"SG"_s}},
        {"http://ip-api.com/json/",
         R"({"status":"success","country":"United Kingdom","countryCode":"GB","region":"ENG",
             "regionName":"England","city":"London","lat":51.5074,"lon":-0.1278,"timezone":"Europe/London",
             "isp":"Example","org":"Example","as":"AS64500 Example","query":"203.0.113.11"})",
         {u"203.0.113.11"_s, u"GB"_s}},
        {"https://ipwho.is/",
         R"({"ip":"203.0.113.12","success":true,"type":"IPv4","continent":"Europe","continent_code":"EU",
             "country":"France","country_code":"FR","city":"Paris","flag":{"emoji":"🇫🇷"},
             "connection":{"asn":64500,"org":"Example"},"timezone":{"id":"Europe/Paris","utc":"+01:00"}})",
         {u"203.0.113.12"_s, u"FR"_s}},
        {"https://ipinfo.io/json",
         R"({"ip":"203.0.113.13","hostname":"host.example.net","city":"Amsterdam","region":"North Holland",
             "country":"NL","loc":"52.3740,4.8897","org":"AS64500 Example","timezone":"Europe/Amsterdam"})",
         {u"203.0.113.13"_s, u"NL"_s}},
    };
    const QList<IpService> table = publicIpServices();
    ASSERT_EQ(table.size(), ipServiceCount);
    ASSERT_EQ(std::size(services), std::size_t(ipServiceCount));
    for (qsizetype i = 0; i < ipServiceCount; ++i) {
        const Service& service = services[i];
        EXPECT_EQ(table[i].url, QUrl(QString::fromUtf8(service.url))) << i;
        ASSERT_TRUE(table[i].read) << i;
        EXPECT_EQ(table[i].read(Json::parse(service.answer)), service.found) << service.url;
        // What another service's answer lacks is a failure of this one.
        EXPECT_THROW(table[i].read(Json::parse(R"({"ip":"203.0.113.1"})")), JsonReadError) << service.url;
    }
}

// What a client of this build asks: the public services, unless the build
// names others or is the demo, which stays on the machine.
TEST(IpServiceTable, ABuildAsksThePublicServicesUnlessItNamesOthersOrIsTheDemo)
{
    const auto urls = [](const QList<IpService>& table) {
        QList<QUrl> out;
        for (const IpService& service : table)
            out.append(service.url);
        return out;
    };
    const std::string_view build = TOVRA_TEST_IP_SERVICES;
    if (build == "named")
        EXPECT_EQ(builtInIpServices().size(), ipServiceCount);
    else if (build == "none")
        EXPECT_TRUE(builtInIpServices().isEmpty());
    else
        EXPECT_EQ(urls(builtInIpServices()), urls(publicIpServices()));
}

TEST_F(IpCheckTest, NoServicesFindNoIp)
{
    request.setIpServices({});
    EXPECT_EQ(check(), noData);
    // A table of the build is seven endpoints or none.
    EXPECT_TRUE(ipServiceTable({u"https://127.0.0.1/a"_s}).isEmpty());
}

// Answers an attacker could send: none crashes the check or makes it keep
// more than a bounded answer; a usable answer still wins.
TEST_F(IpCheckTest, HostileAnswersFailWithinBounds)
{
    QByteArray deepList(30000, '[');
    deepList += QByteArray(30000, ']');
    const QByteArray unbalanced(60000, '{');
    const QByteArray huge = "{\"ip\":\"" + QByteArray(8 * 1024 * 1024, '1') + "\",\"country_code\":\"JP\"}";
    services.set(0, {.body = huge});
    services.set(1, {.body = deepList});
    services.set(2, {.body = unbalanced});
    services.set(3, {.body = QByteArray("{\"ip\":\"1.2.3.4\",\"cc\":\"J\\ud800P\"")}); // cut short
    services.set(4, {.body = QByteArray("\0\0\0\xff\xfe", 5)});
    services.set(5, {.body = QByteArray(Request::maxIpAnswerBytes + 1, ' ')});
    // After every hostile answer has been read to its end, 8 MB included.
    services.set(6, {.delay = 3000ms});
    EXPECT_EQ(check(), Result<IpInfo>::success(FakeIpServices::answerOf(6)));
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error answer larger than 65536 bytes"_s), 2)
        << AppLog::lines().join('\n').toStdString();
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error invalid json"_s), 4)
        << AppLog::lines().join('\n').toStdString();
}

TEST_F(IpCheckTest, ManyChecksAtOnceEachGetAnAnswer)
{
    constexpr int checks = 40;
    std::vector<std::optional<Result<IpInfo>>> results(checks);
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < checks; ++i)
        running.push_back(checkInto(request, &results[static_cast<std::size_t>(i)]));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(results.cbegin(), results.cend(), [](const auto& r) { return r.has_value(); }); },
        15000));
    for (const auto& r : results) {
        ASSERT_TRUE(r->data.has_value());
        EXPECT_TRUE(r->data->ip.startsWith(u"203.0.113."_s));
    }
    // The services still answer the next check.
    services.setAll({.silent = true});
    services.set(1, {});
    EXPECT_EQ(check().data, FakeIpServices::answerOf(1));
}

// Seven services that never answer, one of them trickling its body byte by
// byte: the check ends at its limit with success and no data.
TEST_F(IpCheckTest, SilentServicesEndAtTheLimit)
{
    services.setAll({.silent = true});
    QTcpServer trickle;
    trickle.listen(QHostAddress::LocalHost);
    QObject::connect(&trickle, &QTcpServer::newConnection, &trickle, [&trickle] {
        QTcpSocket* socket = trickle.nextPendingConnection();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 60000\r\n\r\n{");
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(100);
    });
    QStringList urls = services.urls();
    urls[FakeIpServices::plainIndex] = u"http://127.0.0.1:%1/json"_s.arg(trickle.serverPort());
    request.setIpServices(ipServiceTable(urls));

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(check(), noData);
    EXPECT_GE(elapsed.elapsed(), Request::ipCheckLimit.count() - 50);
    EXPECT_LT(elapsed.elapsed(), Request::ipCheckLimit.count() + 3000);
    EXPECT_EQ(AppLog::count(u"warning [APP] checkIp error TimeoutError: GET "_s), ipServiceCount)
        << AppLog::lines().join('\n').toStdString();
    EXPECT_TRUE(allClosed());
}
