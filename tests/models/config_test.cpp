/*
 * Pins how the configuration is read from JSON and written back. Most tests go through two
 * helpers: one reads a text with empty protected storage, the other turns a JsonReadError into its
 * message so that failures can be compared as text. Bad contents in themeProps or appSettingProps
 * put that section back to its defaults, while a bad value in the other sections tried here fails
 * the whole reading. The WebDAV password takes a separate path: it is blanked in the JSON and
 * filled in from protected storage on reading.
 */
#include "models/config.h"
#include "support/fake_protected_storage.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

Config read(const char* text)
{
    FakeProtectedStorage none;
    return Config::realFromJson(Json::parse(text), none);
}

// Gives the message of the JsonReadError, or the fixed text "no failure" when reading succeeds.
// Other exception types pass through and fail the test.
std::string failureOf(const char* text)
{
    try {
        read(text);
    } catch (const JsonReadError& e) {
        return e.what();
    }
    return "no failure";
}

TEST(Config, NothingAndTheEmptyObjectGiveTheDefaults)
{
    FakeProtectedStorage none;
    EXPECT_EQ(Config::realFromJson(std::nullopt, none), defaultConfig());
    EXPECT_EQ(read("{}"), defaultConfig());
    EXPECT_EQ(defaultConfig().themeProps.primaryColor, defaultPrimaryColor);
    const Json j = toJson(defaultConfig());
    // An unset value is written as null and its key stays in the object.
    EXPECT_TRUE(j["currentProfileId"].is_null());
    EXPECT_TRUE(j["davProps"].is_null());
    EXPECT_EQ(j["themeProps"]["primaryColor"], 0xFF52648A);
    EXPECT_TRUE(j["windowProps"]["top"].is_null());
}

TEST(Config, NumbersAndNullsReadByTheRules)
{
    // A fractional id is cut to its whole part, so 12.7 reads as 12.
    EXPECT_EQ(read(R"({"currentProfileId":12.7})").currentProfileId, 12);
    Config big;
    // 2^62 + 3 is 4611686018427387907. Doubles of that size lie 1024 apart, so an id passed
    // through a double would lose the 3; the digits in the text and the record read back show that
    // it stays an integer.
    big.currentProfileId = (qint64(1) << 62) + 3;
    const std::string text = toJson(big).dump();
    EXPECT_NE(text.find("4611686018427387907"), std::string::npos);
    EXPECT_EQ(read(text.c_str()), big);

    auto nulls = read(R"({"hotKeyActions":null,"excludeSSIDs":null,"davProps":null,"themeProps":null})");
    EXPECT_EQ(nulls, defaultConfig());
}

TEST(Config, LenientSectionsFallBackWholeAndAloneButMustBeObjects)
{
    // One unknown themeMode discards the section whole, so pureBlack beside it is lost too, while
    // overrideDns outside it is kept.
    auto theme = read(R"({"overrideDns":true,"themeProps":{"themeMode":"neon","pureBlack":true}})");
    EXPECT_EQ(theme.themeProps, defaultThemeProps());
    EXPECT_TRUE(theme.overrideDns);

    auto app = read(R"({"appSettingProps":{"autoLaunch":true,"closeConnections":false,"restoreStrategy":"merge"},
                        "excludeSSIDs":["home"]})");
    EXPECT_EQ(app.appSettingProps, AppSettingProps{});
    EXPECT_FALSE(app.appSettingProps.autoLaunch);
    EXPECT_EQ(app.excludeSSIDs, QList<QString>{"home"});

    // The fallback covers bad contents of an object only. A string or an array in the section's
    // place fails the reading.
    EXPECT_NE(failureOf(R"({"themeProps":"dark"})"), "no failure");
    EXPECT_NE(failureOf(R"({"appSettingProps":[]})"), "no failure");
}

TEST(Config, StrictSectionsFailTheWholeReading)
{
    EXPECT_EQ(failureOf(R"({"networkProps":{"routeMode":"x"}})"),
              "`x` is not one of the supported values: bypassPrivate, config");
    // Text is not converted: "true", "12" and "800" fail where a bool or a number belongs. One bad
    // list element, such as the 1 after "a", is enough to fail the reading.
    const char* failing[] = {
        R"({"davProps":{}})",
        R"({"davProps":{"uri":"u","user":"me"}})",
        R"({"overrideDns":"true"})",
        R"({"currentProfileId":"12"})",
        R"({"excludeSSIDs":["a",1]})",
        R"({"hotKeyActions":[{"action":"jump"}]})",
        R"({"hotKeyActions":["start"]})",
        R"({"vpnProps":{"accessControlProps":{"mode":"all"}}})",
        R"({"proxiesStyleProps":{"layout":"dense"}})",
        R"({"patchClashConfig":{"mode":"Rule"}})",
        R"({"windowProps":{"width":"800"}})",
    };
    for (const char* text : failing)
        EXPECT_NE(failureOf(text), "no failure") << text;
}

TEST(Config, OldKeyNamesAreIgnored)
{
    EXPECT_EQ(read(R"({"proxiesStyle":{"layout":"tight"},"appSetting":{"autoRun":true},"dav":{"uri":"u"}})"),
              defaultConfig());
}

TEST(Config, WritingAndReadingBackGivesAnEqualRecordWithoutThePassword)
{
    Config c;
    c.currentProfileId = 1234567890123456789LL;
    c.overrideDns = true;
    HotKeyAction key;
    key.action = HotAction::tun;
    key.key = 4;
    key.modifiers.insert(KeyboardModifier::control);
    c.hotKeyActions = {key};
    c.davProps = DAVProps{"https://dav.example", "me", "s3cret", "b.zip"};
    c.networkProps.routeMode = RouteMode::bypassPrivate;
    c.windowProps = WindowProps{1000, 700, 10.5, std::nullopt};
    c.patchClashConfig.mode = Mode::global;
    c.excludeSSIDs = {"office"};

    const Json j = toJson(c);
    EXPECT_EQ(j["davProps"].dump(), R"({"uri":"https://dav.example","user":"me","password":"","fileName":"b.zip"})");
    EXPECT_EQ(j.dump().find("s3cret"), std::string::npos);
    EXPECT_EQ(toString(c).indexOf(QStringLiteral("s3cret")), -1);
    EXPECT_TRUE(toString(c).startsWith(QStringLiteral("Config(currentProfileId: 1234567890123456789, ")));

    // With the password stored under webDavPasswordName, the blanked JSON gives back a record
    // equal to c.
    FakeProtectedStorage secrets;
    secrets.values.insert(webDavPasswordName, "s3cret");
    EXPECT_EQ(Config::realFromJson(j, secrets), c);
    // Nothing kept: the password reads as the empty text.
    FakeProtectedStorage empty;
    EXPECT_EQ(Config::realFromJson(j, empty).davProps->password, QString());
}

} // namespace
} // namespace tovra
