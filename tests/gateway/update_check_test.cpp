/*
 * Checks how the gateway's update data turns into an update record, first by calling the
 * conversion on JSON text and then through a client and a fake gateway. Tables of cases pin down
 * which field wins when several are present, how loosely typed flags are read and which defaults
 * fill the gaps. No update and a failed check both come back as an empty optional, so the gateway
 * test tells them apart by the log: silence for the one, a single warning for the other.
 */
#include "gateway_fixture.h"

#include "common/print.h"
#include "gateway/update_check.h"
#include "support/app_log_capture.h"

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using fake::FakeAnswer;

Json json(const char* text) { return Json::parse(text); }

TEST(UpdateCheck, RecordFromTheGatewaysData)
{
    const Json null;
    // An empty `expected` means no update is offered. A usable flag outranks the version
    // comparison: 1.0.1 over 1.0.0 with "0" gives nothing, while equal versions with the flag 1
    // give a record. "maybe" is neither yes nor no, so the next flag name is tried. The tag gets a
    // "v" in front, and a capital V does not count as one already there, hence "vV2.0.0". A lone
    // force_after also fills force_at, and the numeric serverTime becomes text while graceDays
    // stays a number.
    struct Case {
        const char* name;
        const char* data;
        const char* current;
        std::optional<Json> expected;
    } cases[] = {
        {"same version, build suffix and v", R"({"latestVersion":"v1.2.0"})", "1.2.0+5", std::nullopt},
        {"no latest version", R"({"hasUpdate":true,"force":true})", "1.0.0", std::nullopt},
        {"blank latest versions are skipped", R"({"latestVersion":"  ","latest":" 2.0 ","hasUpdate":"no"})", "1.0",
         std::nullopt},
        {"the flag beats the versions", R"({"tag_name":"1.0.1","has_update":"0"})", "1.0.0", std::nullopt},
        {"a flag that reads as none falls to the next", R"({"tag_name":"1.0.0","hasUpdate":"maybe","has_update":1})",
         "1.0.0",
         json(R"({"tag_name":"v1.0.0","body":"- Discover the new version","html_url":null,)"
              R"("force_update":false,"force_after":null,"force_at":null,"server_time":null,)"
              R"("remaining_seconds":null,"grace_days":null,"released_at":null,"min_supported":null,)"
              R"("current_version":"1.0.0"})")},
        {"forced without a newer version", R"({"latest_version":"1.3.0","forceUpdate":"yes"})", "1.3.0",
         json(R"({"tag_name":"v1.3.0","body":"- Discover the new version","html_url":null,)"
              R"("force_update":true,"force_after":null,"force_at":null,"server_time":null,)"
              R"("remaining_seconds":null,"grace_days":null,"released_at":null,"min_supported":null,)"
              R"("current_version":"1.3.0"})")},
        {"every field",
         R"({"tagName":"V2.0.0","notes":["Faster",3],"changelog":"ignored","downloadUrl":" https://dl ",)"
         R"("force":1,"force_after":"2030-01-01","serverTime":1700000000,"remaining_seconds":"3600",)"
         R"("graceDays":7,"published_at":"2029-12-01","min":"1.0.0"})",
         "1.9.0",
         json(R"({"tag_name":"vV2.0.0","body":"- Faster\n- 3","html_url":"https://dl","force_update":true,)"
              R"("force_after":"2030-01-01","force_at":"2030-01-01","server_time":"1700000000",)"
              R"("remaining_seconds":"3600","grace_days":7,"released_at":"2029-12-01","min_supported":"1.0.0",)"
              R"("current_version":"1.9.0"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = checkForUpdateFromGateway(json(c.data), QString::fromUtf8(c.current));
        // Stops the test on a mismatch, so neither optional is dereferenced below while empty; the
        // trace names the case.
        ASSERT_EQ(record.has_value(), c.expected.has_value());
        if (record) {
            EXPECT_EQ(record->dump(), c.expected->dump()); // the key order counts
        }
    }

    // A list becomes one "- " line per entry, with entries that are not text written as JSON;
    // plain text is trimmed. An empty list, blank text or a number gives the default sentence, and
    // null passes on to changelog.
    struct NotesCase {
        const char* data;
        const char* body;
    } notes[] = {
        {R"({"notes":[]})", "- Discover the new version"},      {R"({"notes":"  Fixes  "})", "Fixes"},
        {R"({"notes":"   "})", "- Discover the new version"},   {R"({"changelog":["a","b"]})", "- a\n- b"},
        {R"({"notes":null,"changelog":"log"})", "log"},         {R"({"notes":5})", "- Discover the new version"},
        {R"({"notes":[{"k":1},null]})", "- {\"k\":1}\n- null"},
    };
    for (const auto& c : notes) {
        Json data = json(c.data);
        // Far above 1.0.0, so each row yields a record and only its body varies.
        data["latest"] = "9.0.0";
        const auto record = checkForUpdateFromGateway(data, u"1.0.0"_s);
        ASSERT_TRUE(record) << c.data;
        EXPECT_EQ((*record)["body"], c.body) << c.data;
    }

    // Each value is raw JSON, so R"("1")" is a text and 0.5 a number. Numbers other than 0 count
    // as true; words are trimmed and compared without case, and "on" is not among the accepted
    // ones.
    struct TruthCase {
        const char* value;
        bool forced;
    } truths[] = {{"true", true},     {"0.5", true},      {"0", false},    {R"(" Yes ")", true}, {R"("1")", true},
                  {R"("NO")", false}, {R"("on")", false}, {"null", false}, {"[]", false},        {R"("")", false}};
    for (const auto& c : truths) {
        const Json data = json((std::string(R"({"latest":"1.0.0","forceUpdate":)") + c.value + "}").c_str());
        // 1.0.0 and v1.0.0+9 are the same version, so a record can come only from the force flag.
        const auto record = checkForUpdateFromGateway(data, u"v1.0.0+9"_s);
        EXPECT_EQ(record.has_value(), c.forced) << c.value;
    }
}

TEST_F(GatewayFixture, UpdateCheckThroughTheGateway)
{
    startGateways(1);
    auto client = makeClient();
    AppLogCapture log;

    gateway(0).setData("/client/update/check", R"({"latest_version":"1.3.0","forceUpdate":"yes","notes":[]})");
    const auto forced = runTask(checkForUpdate(*client, u"1.2.0 beta"_s));
    ASSERT_TRUE(forced);
    EXPECT_EQ((*forced)["tag_name"], "v1.3.0");
    EXPECT_EQ((*forced)["force_update"], true);
    EXPECT_EQ((*forced)["current_version"], "1.2.0 beta");
    // The version is form-encoded in the query, where the space of "1.2.0 beta" becomes a plus;
    // the record keeps the text as it was passed in.
    EXPECT_EQ(gateway(0).requests().last().target, "/client/update/check?platform=windows&version=1.2.0+beta");

    gateway(0).setData("/client/update/check", R"({"latestVersion":"v1.2.0"})");
    EXPECT_EQ(runTask(checkForUpdate(*client, u"1.2.0+5"_s)), std::nullopt);
    // Being up to date is a normal result and leaves nothing in the log.
    EXPECT_TRUE(AppLogCapture::lines().isEmpty());

    // An HTTP error, a success whose data is a text instead of an object, and a closing answer
    // must all end the same way.
    for (const auto& failure : {FakeAnswer::with(500, R"({"ok":false,"error":{"message":"down"}})"),
                                FakeAnswer::with(200, R"({"ok":true,"data":"1.3.0"})"), FakeAnswer::closing()}) {
        // The captured lines are shared by the whole test, so they are emptied to count only this
        // round's warning.
        AppLogCapture::lines().clear();
        gateway(0).setOperationAnswer("/client/update/check", failure);
        EXPECT_EQ(runTask(checkForUpdate(*client, u"1.0.0"_s)), std::nullopt);
        ASSERT_EQ(AppLogCapture::lines().size(), 1);
        EXPECT_EQ(AppLogCapture::lines()[0].first, LogLevel::warning);
        EXPECT_TRUE(AppLogCapture::lines()[0].second.contains(u"Update check through the gateway failed"_s));
    }
}

} // namespace
} // namespace tovra::test
