#pragma once
// What the demo's gateway serves once its checks have passed: two accounts
// with an active plan (the second near its traffic limit and expiring within
// days, so the home page's notices show), two plans on sale, two payment
// methods, one notice, the client settings, "no update", and a configuration
// whose nodes all sit on 127.0.0.1. Times are counted from `nowSeconds`, so
// the plans are active whenever the demo starts. Any e-mail signs in with the
// demo's password, or the one its account's store was changed to (the second
// account's e-mail to the second account); any other password is refused as
// a wrong one. The client settings name
// `supportUrl` as the support chat's page when it is given (the demo's
// DemoSupportPage).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tovra::fake {

class FakeGateway;
class FakeStore;

struct DemoAccount {
    static constexpr const char* email = "demo@tovra.test";
    static constexpr const char* password = "demo1234";
    static constexpr const char* planName = "标准版";
    static constexpr qint64 transferEnable = 200ll * 1024 * 1024 * 1024;
    static constexpr qint64 daysLeft = 30;
    // A coupon the demo's store takes: 10 % off.
    static constexpr const char* coupon = "TOVRA10";
};

// The second account: the same plan, 93 % of its traffic used, 3 days left.
struct DemoRenewalAccount {
    static constexpr const char* email = "renew@tovra.test";
    static constexpr qint64 used = 186ll * 1024 * 1024 * 1024;
    static constexpr qint64 daysLeft = 3;
};

// `configuration` is the configuration download's body, the demo's when
// empty; `supportUrl` is the support chat's page the client settings name.
// With a store (set up by serveDemoStore), the store's operations are served
// too and the account follows what the store did: the plan bought, the
// traffic reset, the commission moved, the invite codes, the password
// changed (the store's password then signs in, no other). With a
// `renewalStore` as well, the second account has that one for its own, so
// neither account sees what the other did.
void serveDemoData(FakeGateway& gateway, qint64 nowSeconds, const QString& supportUrl = {},
                   QByteArray configuration = {}, FakeStore* store = nullptr, FakeStore* renewalStore = nullptr);

// The demo's plans (the reset pack on the standard plan), its coupon, and the
// invite code, commission and password of the account with `email` (the
// first one's: ¥50; the second one's: ¥8.80; both the demo's password).
void serveDemoStore(FakeStore& store, const char* email = DemoAccount::email);

// The configuration download's body (YAML).
QByteArray demoConfiguration();

// What the stand-in core answers (its TOVRA_FAKE_CORE_ANSWERS_FILE) for a
// configuration given as JSON: "getProxies" with every proxy, every group
// with its members and GLOBAL over all of them, "getConfig" and
// "getConfigFromData" as the core reads the configuration back. "{}" for a
// document without proxies and groups.
QByteArray standInCoreAnswers(const QByteArray& configurationJson);
// ... for the demo's configuration.
QByteArray demoCoreAnswers();

} // namespace tovra::fake
