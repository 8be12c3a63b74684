/*
 * Checks how small records pass between JSON and their C++ form, comparing parsed literals with
 * expected values and expecting JsonReadError for input that cannot be read. IpInfo is only read
 * here and Script only written, while the other two go both ways. The script test also uses the
 * disk, because a script's text is kept in a file beneath the application path and not in its
 * JSON.
 */
#include "common/app_path.h"
#include "common/file_ext.h"
#include "models/dav_props.h"
#include "models/hot_key_action.h"
#include "models/ip_info.h"
#include "models/script.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(IpInfo, EachReaderTakesItsOwnKeys)
{
    // Holds three country-like keys at once, so a reader that took another's key would give a
    // different result.
    const Json answer = Json::parse(R"({"ip":"203.0.113.7","country_code":"JP","country":"Japan","cc":1})");
    EXPECT_EQ(IpInfo::fromCountryCodeJson(answer), (IpInfo{"203.0.113.7", "JP"}));
    EXPECT_EQ(IpInfo::fromCountryJson(answer), (IpInfo{"203.0.113.7", "Japan"}));
    EXPECT_EQ(IpInfo::fromQueryJson(Json::parse(R"({"query":"198.51.100.1","countryCode":"DE"})")),
              (IpInfo{"198.51.100.1", "DE"}));

    using Reader = IpInfo (*)(const Json&);
    // The first row has country_code but no cc, which shows that fromCcJson does not fall back to
    // the other key.
    const std::pair<Reader, const char*> failing[] = {
        {&IpInfo::fromCcJson, R"({"ip":"203.0.113.7","country_code":"JP"})"},
        {&IpInfo::fromCcJson, R"({"ip":"203.0.113.7","cc":1})"},
        {&IpInfo::fromCountryJson, R"({"ip":null,"country":"Japan"})"},
        {&IpInfo::fromCountryJson, R"({"ip":"1.1.1.1","country":7})"},
        {&IpInfo::fromQueryJson, R"([])"},
    };
    for (const auto& [reader, text] : failing) {
        try {
            reader(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JsonReadError& e) {
            EXPECT_STREQ(e.what(), "invalid json") << text;
        }
    }
}

TEST(HotKeyAction, ReadsActionKeyAndModifierSet)
{
    auto only = fromJson<HotKeyAction>(Json::parse(R"({"action":"tun"})"));
    EXPECT_EQ(only.action, HotAction::tun);
    EXPECT_EQ(only.key, std::nullopt);
    EXPECT_TRUE(only.modifiers.isEmpty());

    // The key 30.0 comes back as the integer 30, and the second "shift" is dropped: shift, alt,
    // shift becomes shift, alt.
    auto twice =
        fromJson<HotKeyAction>(Json::parse(R"({"action":"view","key":30.0,"modifiers":["shift","alt","shift"]})"));
    EXPECT_EQ(twice.key, 30);
    EXPECT_EQ(twice.modifiers.values(), (QList<KeyboardModifier>{KeyboardModifier::shift, KeyboardModifier::alt}));
    EXPECT_EQ(toJson(twice).dump(), R"({"action":"view","key":30,"modifiers":["shift","alt"]})");

    EXPECT_THROW(fromJson<HotKeyAction>(Json::parse(R"({"action":"view","modifiers":["hyper"]})")), JsonReadError);
    EXPECT_THROW(fromJson<HotKeyAction>(Json::parse(R"({"key":4})")), JsonReadError);
    EXPECT_THROW(fromJson<HotKeyAction>(Json::parse(R"({"action":"jump"})")), JsonReadError);
}

TEST(DAVProps, RequiresItsTextsAndHidesThePassword)
{
    // Only fileName may be missing and then takes its default; a null password fails just as an
    // absent one does.
    auto dav = fromJson<DAVProps>(Json::parse(R"({"uri":"https://d","user":"me","password":"pw"})"));
    EXPECT_EQ(dav.fileName, QStringLiteral("backup.zip"));
    // The JSON carries the real password, while toString masks it.
    EXPECT_EQ(toJson(dav).dump(), R"({"uri":"https://d","user":"me","password":"pw","fileName":"backup.zip"})");
    EXPECT_EQ(toString(dav), QStringLiteral("DAVProps(uri: https://d, user: me, password: ***, fileName: backup.zip)"));
    EXPECT_THROW(fromJson<DAVProps>(Json::parse(R"({"uri":"https://d","user":"me"})")), JsonReadError);
    EXPECT_THROW(fromJson<DAVProps>(Json::parse(R"({"uri":"https://d","user":"me","password":null})")), JsonReadError);
}

TEST(Script, TextLivesInItsFileInTheScriptsFolder)
{
    // Declared before the scoped path, so the folder is removed only after that object is
    // destroyed.
    QTemporaryDir dir;
    ScopedAppPath scoped(AppPath(dir.path(), dir.path(), dir.path()));
    Script script{42, QStringLiteral("mine"), QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC)};
    EXPECT_EQ(scriptPath(script), dir.path() + "/scripts/42.js");
    // A script without a file gives nullopt, not an empty text.
    EXPECT_EQ(scriptContent(script), std::nullopt);
    safeWriteAsString(scriptPath(script), QStringLiteral("const main = (c) => c; // 中文"));
    EXPECT_EQ(scriptContent(script), QStringLiteral("const main = (c) => c; // 中文"));

    const Json j = toJson(script);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "lastUpdateTime"}));
    // Compares only the prefix, leaving open what follows the seconds.
    EXPECT_TRUE(j["lastUpdateTime"].get<std::string>().starts_with("2024-05-01T08:30:00"));
}

} // namespace
} // namespace tovra
