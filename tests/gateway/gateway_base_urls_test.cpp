/*
 * Checks how a configured gateway list is walked: the fallback first, then the listed URLs in
 * order, leaving out those already tried or cooling down. One object and one hand-moved clock
 * carry the first test, so each answer depends on the marks set before it. The second test pins a
 * build's default settings.
 */
#include "gateway/gateway_base_urls.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

TEST(InterimGatewayBaseUrls, FallbackThenTheListMinusTriedAndCoolingDown)
{
    qint64 now = 1'000'000;
    GatewaySettings settings;
    settings.fallbackBaseUrl = u"https://fallback.example"_s;
    settings.baseUrls = {u"https://a.example/"_s, u"https://fallback.example"_s, u"https://b.example"_s};
    InterimGatewayBaseUrls urls(settings, [&] { return now; });
    using test::runTask;

    EXPECT_EQ(runTask(urls.resolveBaseUrl(false)), u"https://fallback.example"_s);
    EXPECT_EQ(runTask(urls.resolveBaseUrlSkipping({})), u"https://fallback.example"_s);
    // The listed entry ends in "/" and the answer does not, so callers can compare and mark base
    // URLs in one form.
    EXPECT_EQ(runTask(urls.resolveBaseUrlSkipping({u"https://fallback.example"_s})), u"https://a.example"_s);

    urls.markGatewayFailure(u"https://fallback.example"_s);
    urls.markGatewayFailure(u"https://a.example"_s);
    EXPECT_EQ(runTask(urls.resolveBaseUrl(true)), u"https://b.example"_s);
    urls.markGatewayFailure(u"https://b.example"_s);
    // Everything cooling down: a first attempt still gets the fallback, a
    // failover gets nothing.
    EXPECT_EQ(runTask(urls.resolveBaseUrl(false)), u"https://fallback.example"_s);
    // The skipped URL is no candidate here, so the empty answer comes from the cool-downs alone.
    EXPECT_EQ(runTask(urls.resolveBaseUrlSkipping({u"https://x.example"_s})), std::nullopt);

    urls.clearGatewayFailure(u"https://a.example"_s);
    EXPECT_EQ(runTask(urls.resolveBaseUrl(false)), u"https://a.example"_s);
    // The marks were set at 1'000'000, so the clock now stands exactly 600 s later, and that
    // moment already counts as over.
    now += 600'000; // the cool-down is over
    EXPECT_FALSE(urls.isGatewayCoolingDown(u"https://fallback.example"_s));
    EXPECT_EQ(runTask(urls.resolveBaseUrl(false)), u"https://fallback.example"_s);
}

TEST(GatewaySettings, BuildDefaults)
{
    const GatewaySettings settings = defaultGatewaySettings();
    EXPECT_FALSE(settings.appVersion.isEmpty());
    EXPECT_FALSE(settings.fallbackBaseUrl.endsWith(u'/'));
    EXPECT_EQ(settings.connectTimeout, std::chrono::seconds(12));
    EXPECT_EQ(settings.receiveTimeout, std::chrono::seconds(30));
    EXPECT_EQ(settings.cooldown, std::chrono::seconds(600));
    EXPECT_TRUE(settings.extraCaCertificates.isEmpty());
    EXPECT_EQ(gatewayUserAgent(), u"tovra/v"_s + settings.appVersion + u" Platform/windows"_s);
}

} // namespace
} // namespace tovra
