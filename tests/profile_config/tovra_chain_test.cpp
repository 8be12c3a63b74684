/*
 * Checks how proxy-chain settings become entries of a raw core configuration, how their state is
 * worked out, and how they are stored. The merge tests pass JSON and settings to
 * applyTovraChainToRawConfig, which edits the JSON in place and returns a state. Two later steps
 * refine that state: tovraChainStateInConfig looks at the built configuration, and
 * tovraChainStateFor compares the saved settings with those the core was given. The store tests
 * send the same settings through TovraChainStore, with the password in protected storage and the
 * other values in preferences.
 */
#include "profile_config/tovra_chain.h"

#include "common/preferences_store.h"
#include "platform/protected_storage/sealed_file_storage.h"
#include "support/fake_protected_storage.h"
#include "support/file_checks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace Qt::Literals::StringLiterals;

// Complete settings that count as ready. The blanks around entry, server and username are there to
// be trimmed; those around the password must survive, since blanks can be part of a password.
TovraChainSettings ready(TovraChainProtocol protocol = TovraChainProtocol::http)
{
    TovraChainSettings s;
    s.enabled = true;
    s.entry = u" hk-1 "_s;
    s.protocol = protocol;
    s.server = u" exit.example.org "_s;
    s.port = 1080;
    s.username = u" me "_s;
    s.password = u" p w "_s;
    return s;
}

// The merge changes config in place, so the state has to be computed before the pair is built;
// otherwise the pair would carry the unmerged JSON.
std::pair<Json, TovraChainState> apply(const char* raw, const TovraChainSettings& s)
{
    Json config = Json::parse(raw);
    const TovraChainState state = applyTovraChainToRawConfig(config, s);
    return {config, state};
}

// An exit needs a server that is not blank and a port from 1 to 65535, so 0 and 65536 fail just
// outside the range. ready() also asks for the enabled flag and an entry that is not blank; both
// hold in the table, so there it must agree with hasExit().
TEST(TovraChain, ExitAndReadiness)
{
    struct Case {
        std::optional<QString> server;
        std::optional<qint64> port;
        bool hasExit;
    };
    const Case cases[] = {{u"a"_s, 1, true},        {u"a"_s, 65535, true},         {u"a"_s, 0, false},
                          {u"a"_s, 65536, false},   {u"a"_s, std::nullopt, false}, {u"  "_s, 80, false},
                          {std::nullopt, 80, false}};
    for (const Case& c : cases) {
        TovraChainSettings s = ready();
        s.server = c.server;
        s.port = c.port;
        EXPECT_EQ(s.hasExit(), c.hasExit) << s.server.value_or(u"-"_s).toStdString() << " " << s.port.value_or(-1);
        EXPECT_EQ(s.ready(), c.hasExit);
    }
    // copyWith takes the enabled flag, then the entry. An argument that is left out or nullopt
    // keeps the current value, while a blank text replaces the entry and makes the settings
    // unready.
    EXPECT_FALSE(ready().copyWith(false).ready());
    EXPECT_FALSE(ready().copyWith(true, u" "_s).ready());
    EXPECT_EQ(ready().copyWith(std::nullopt, std::nullopt).entry, u" hk-1 "_s); // cannot clear the entry
    EXPECT_EQ(ready().copyWith(true, u"jp"_s).entry, u"jp"_s);
    EXPECT_EQ(enumDiagnostic(TovraChainProtocol::socks5), u"TovraChainProtocol.socks5"_s);
    EXPECT_FALSE(toString(ready()).contains(u"p w"_s)); // the password never reaches a text form
}

TEST(TovraChain, MergeIntoAReadyConfiguration)
{
    const QString legacyExit = tovraChainLegacyExitName();
    const QString legacyGroup = tovraChainLegacyGroupName();
    EXPECT_FALSE(legacyExit.isEmpty());
    EXPECT_NE(legacyExit, legacyGroup);
    Json raw = Json::parse(R"({
        "proxies": [{"name": "hk-1", "type": "ss"}, {"name": "_xe"}, "odd", {"name": "LEGACY_EXIT"}],
        "proxy-groups": [
            {"name": "Proxy", "type": "select", "proxies": ["hk-1", "_xg", "DIRECT", "_xg"]},
            {"name": "Auto", "type": "url-test", "proxies": ["hk-1"]},
            {"name": "Caps", "type": "Select", "proxies": ["hk-1"]},
            {"name": "_xg", "type": "select", "proxies": ["_xe"]},
            {"name": "LEGACY_GROUP", "type": "select"},
            "odd"
        ],
        "rules": ["DOMAIN,a.example,_xg", "DOMAIN,b.example, LEGACY_GROUP ", "MATCH,REJECT", 7, " match ,DIRECT"]
    })");
    // The real legacy names replace the placeholders, so the test follows them if they change.
    // Indices include the "odd" string in proxies, which sits at 2. The blanks in rules[1] check
    // that a rule's target is trimmed before it is compared.
    raw["proxies"][3]["name"] = legacyExit.toStdString();
    raw["proxy-groups"][4]["name"] = legacyGroup.toStdString();
    raw["rules"][1] = ("DOMAIN,b.example, " + legacyGroup + u" "_s).toStdString();

    EXPECT_EQ(applyTovraChainToRawConfig(raw, ready(TovraChainProtocol::socks5)), TovraChainState::applied);
    // The trimmed entry "hk-1" is found in proxies, so the old exits give way to one new _xe at
    // the end. In Proxy the list hk-1, _xg, DIRECT, _xg becomes _xg, hk-1, DIRECT. Auto and Caps
    // do not gain the group, because the type must be exactly "select". The DOMAIN rules leading
    // to the chain go, and the last final rule, " match ,DIRECT", gives way to MATCH,_xg while the
    // earlier MATCH,REJECT stays.
    EXPECT_EQ(raw, Json::parse(R"({
        "proxies": [{"name": "hk-1", "type": "ss"}, "odd",
                    {"name": "_xe", "type": "socks5", "server": "exit.example.org", "port": 1080,
                     "dialer-proxy": "hk-1", "hidden": true, "udp": true, "username": "me", "password": " p w "}],
        "proxy-groups": [
            {"name": "Proxy", "type": "select", "proxies": ["_xg", "hk-1", "DIRECT"]},
            {"name": "Auto", "type": "url-test", "proxies": ["hk-1"]},
            {"name": "Caps", "type": "Select", "proxies": ["hk-1"]},
            "odd",
            {"name": "_xg", "type": "select", "proxies": ["_xe"], "hidden": true}
        ],
        "rules": ["MATCH,REJECT", 7, "MATCH,_xg"]
    })"));

    // A second merge finds its own traces and puts them back once.
    Json again = raw;
    applyTovraChainToRawConfig(again, ready(TovraChainProtocol::socks5));
    EXPECT_EQ(again["proxies"], raw["proxies"]);
    EXPECT_EQ(again["proxy-groups"], raw["proxy-groups"]);
}

TEST(TovraChain, EdgeCases)
{
    // Blanks are treated differently in the two fields: the username is trimmed to nothing and its
    // key is left out of the exit, while the untrimmed password of three blanks is written as it
    // stands.
    TovraChainSettings socksBlankUser = ready(TovraChainProtocol::socks5);
    socksBlankUser.username = u"  "_s;
    socksBlankUser.password = u"   "_s;
    TovraChainSettings off = ready();
    off.enabled = false;
    TovraChainSettings noExit = ready();
    noExit.port.reset();
    // This entry names a group in the second row. A chain needs a proxy as its entry, so the
    // result is entryIsGroup, kept apart from entryMissing, where no proxy or group has the name.
    TovraChainSettings groupEntry = ready();
    groupEntry.entry = u" 自动选择 "_s;
    struct Case {
        const char* name;
        const char* raw;
        TovraChainSettings settings;
        const char* expected;
        TovraChainState state;
    };
    // Old traces are cleaned up even where no chain can be added, so those rows check the JSON as
    // well as the state. Without proxy-groups the cleanup stops at the exits and the rule to _xg
    // stays. The udp key comes with socks5 and is absent for http. A "proxies" value that is no
    // list is left untouched and yields no entry.
    const Case cases[] = {
        {"entry from a provider: no exit, no group, traces removed",
         R"({"proxies": [{"name": "jp"}], "proxy-groups": [{"name": "P", "type": "select", "proxies": ["_xg", "jp"]}],
             "rules": ["DOMAIN,x,_xg", "MATCH,DIRECT"]})",
         ready(),
         R"({"proxies": [{"name": "jp"}], "proxy-groups": [{"name": "P", "type": "select", "proxies": ["jp"]}],
             "rules": ["MATCH,DIRECT"]})",
         TovraChainState::entryMissing},
        {"entry is a group: no exit, traces removed, said so",
         R"({"proxies": [{"name": "jp"}, {"name": "_xe"}],
             "proxy-groups": [{"name": "节点选择", "type": "select", "proxies": ["_xg", "自动选择", "jp"]},
                              {"name": "自动选择", "type": "url-test", "proxies": ["jp"]}],
             "rules": ["MATCH,_xg"]})",
         groupEntry,
         R"({"proxies": [{"name": "jp"}],
             "proxy-groups": [{"name": "节点选择", "type": "select", "proxies": ["自动选择", "jp"]},
                              {"name": "自动选择", "type": "url-test", "proxies": ["jp"]}],
             "rules": []})",
         TovraChainState::entryIsGroup},
        {"no proxy-groups: only old exits go, rules stay",
         R"({"proxies": [{"name": "hk-1"}, {"name": "_xe"}], "rules": ["DOMAIN,x,_xg"]})", ready(),
         R"({"proxies": [{"name": "hk-1"}], "rules": ["DOMAIN,x,_xg"]})", TovraChainState::noGroups},
        {"no rules: the final rule is the chain", R"({"proxies": [{"name": "hk-1"}], "proxy-groups": []})", ready(),
         R"({"proxies": [{"name": "hk-1"}, {"name": "_xe", "type": "http", "server": "exit.example.org", "port": 1080,
             "dialer-proxy": "hk-1", "hidden": true, "username": "me", "password": " p w "}],
             "proxy-groups": [{"name": "_xg", "type": "select", "proxies": ["_xe"], "hidden": true}],
             "rules": ["MATCH,_xg"]})",
         TovraChainState::applied},
        {"last final rule written in lower case is the one replaced",
         R"({"proxies": [{"name": "hk-1"}], "proxy-groups": [], "rules": ["MATCH,REJECT", "match,DIRECT"]})", ready(),
         nullptr, TovraChainState::applied},
        {"socks5 with blank user and a password of blanks",
         R"({"proxies": [{"name": "hk-1"}], "proxy-groups": [], "rules": []})", socksBlankUser,
         R"({"proxies": [{"name": "hk-1"}, {"name": "_xe", "type": "socks5", "server": "exit.example.org",
             "port": 1080, "dialer-proxy": "hk-1", "hidden": true, "udp": true, "password": "   "}],
             "proxy-groups": [{"name": "_xg", "type": "select", "proxies": ["_xe"], "hidden": true}],
             "rules": ["MATCH,_xg"]})",
         TovraChainState::applied},
        {"switched off: every trace goes",
         R"({"proxies": [{"name": "hk-1"}, {"name": "_xe"}],
             "proxy-groups": [{"name": "_xg"}, {"name": "P", "type": "url-test", "proxies": ["_xg", "hk-1"]}],
             "rules": ["MATCH,_xg"]})",
         off,
         R"({"proxies": [{"name": "hk-1"}], "proxy-groups": [{"name": "P", "type": "url-test", "proxies": ["hk-1"]}],
                  "rules": []})",
         TovraChainState::off},
        {"switched on without a complete exit", R"({"proxies": [{"name": "hk-1"}], "proxy-groups": []})", noExit,
         R"({"proxies": [{"name": "hk-1"}], "proxy-groups": []})", TovraChainState::incomplete},
        {"proxies not a list", R"({"proxies": {"a": 1}, "proxy-groups": [], "rules": ["X,y,_xg"]})", ready(),
         R"({"proxies": {"a": 1}, "proxy-groups": [], "rules": []})", TovraChainState::entryMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [out, state] = apply(c.raw, c.settings);
        EXPECT_EQ(state, c.state);
        // A null expectation compares the rules alone. Of two final rules the last, match,DIRECT,
        // must be replaced. If lower case were not recognised, MATCH,REJECT would count as the
        // last one and be lost instead.
        if (c.expected)
            EXPECT_EQ(out, Json::parse(c.expected));
        else
            EXPECT_EQ(out["rules"], Json::parse(R"(["MATCH,REJECT", "MATCH,_xg"])"));
    }
}

// A merge that reported applied can still lose its effect in the built configuration. The first
// final rule catches whatever is left, so it must lead to _xg, and that group must exist.
TEST(TovraChain, TheBuiltConfigurationHoldsTheChainOnlyWhenItsGroupTakesTheFirstFinalRule)
{
    const auto groups = [](const char* rules) {
        return std::string(R"({"proxy-groups": [{"name": "P"}, {"name": "_xg"}], "rules": )") + rules + "}";
    };
    struct Case {
        const char* name;
        std::string config;
        TovraChainState merged;
        // These flags say whether the profile brought its own groups or rules, and they pick the
        // reason given. A final rule leading elsewhere yields ownRules with the flag set, but
        // finalRuleAhead without it.
        bool ownGroups, ownRules;
        TovraChainState state;
    };
    // A rule's kind is compared as a whole, trimmed and without regard to case. "  match , _xg "
    // is therefore a final rule, while MATCHES,x,DIRECT is passed over and the search goes on to
    // MATCH,_xg. The number 7 is passed over too.
    const Case cases[] = {
        {"the chain's final rule", groups(R"(["DOMAIN,x,DIRECT", 7, "MATCH,_xg"])"), TovraChainState::applied, false,
         false, TovraChainState::applied},
        {"written in lower case with blanks", groups(R"(["  match , _xg "])"), TovraChainState::applied, false, false,
         TovraChainState::applied},
        {"a final rule of the user's ahead", groups(R"(["MATCH,DIRECT", "MATCH,_xg"])"), TovraChainState::applied,
         false, false, TovraChainState::finalRuleAhead},
        {"a rule whose kind only begins like a final rule", groups(R"(["MATCHES,x,DIRECT", "MATCH,_xg"])"),
         TovraChainState::applied, false, false, TovraChainState::applied},
        {"the profile's own rules lead elsewhere", groups(R"(["DOMAIN,x,_xg", "MATCH,P"])"), TovraChainState::applied,
         false, true, TovraChainState::ownRules},
        {"the profile's own rules without a final rule", groups(R"(["DOMAIN,x,DIRECT"])"), TovraChainState::applied,
         false, true, TovraChainState::ownRules},
        {"the profile's own groups without the chain's", R"({"proxy-groups": [{"name": "P"}], "rules": ["MATCH,_xg"]})",
         TovraChainState::applied, true, false, TovraChainState::ownGroups},
        {"not merged in: as it was", groups(R"(["MATCH,DIRECT"])"), TovraChainState::entryIsGroup, false, false,
         TovraChainState::entryIsGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tovraChainStateInConfig(Json::parse(c.config), c.merged, c.ownGroups, c.ownRules), c.state);
    }
}

// The saved settings are judged first: off and incomplete come back even though the core holds an
// applied chain. After that, a difference from the core's settings, or no core settings, gives
// unsent. On a match the core's own state is passed on.
TEST(TovraChain, InEffectOnlyWhenTheCoresConfigurationWasMergedFromTheseSettings)
{
    const TovraChainSettings saved = ready();
    // The comparison has to use this trimmed form on both sides. Otherwise " hk-1 " against "hk-1"
    // would report unsent for settings that are the same once stored.
    TovraChainSettings storedForm = saved.stored();
    EXPECT_EQ(storedForm.entry, u"hk-1"_s);
    EXPECT_EQ(storedForm.server, u"exit.example.org"_s);
    EXPECT_EQ(storedForm.username, u"me"_s);
    EXPECT_EQ(storedForm.password, u" p w "_s); // kept as typed
    TovraChainSettings otherExit = saved;
    otherExit.port = 1081;
    TovraChainSettings off = saved;
    off.enabled = false;
    TovraChainSettings noExit = saved;
    noExit.server = u" "_s;
    const auto core = [](TovraChainSettings s, TovraChainState state) {
        return std::optional<TovraChainInCore>(TovraChainInCore{std::move(s), state});
    };
    struct Case {
        const char* name;
        std::optional<TovraChainInCore> inCore;
        TovraChainSettings saved;
        TovraChainState state;
    };
    const Case cases[] = {
        {"merged from the stored form of the same settings", core(storedForm, TovraChainState::applied), saved,
         TovraChainState::applied},
        {"the same settings, entry a group", core(storedForm, TovraChainState::entryIsGroup), saved,
         TovraChainState::entryIsGroup},
        {"merged from other settings", core(otherExit.stored(), TovraChainState::applied), saved,
         TovraChainState::unsent},
        {"nothing taken yet", std::nullopt, saved, TovraChainState::unsent},
        {"switched off", core(storedForm, TovraChainState::applied), off, TovraChainState::off},
        {"no exit", core(storedForm, TovraChainState::applied), noExit, TovraChainState::incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tovraChainStateFor(c.inCore, c.saved), c.state);
    }
}

// Gives a test its own folder with a preferences file. home is declared before prefs, so the store
// is destroyed while its folder still exists.
class TovraChainStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = PreferencesStore::open(home.filePath(u"shared_preferences.json"_s));
        ASSERT_TRUE(prefs);
    }
    QTemporaryDir home;
    std::unique_ptr<PreferencesStore> prefs;
};

// Key, values and preferences all lie under home, so the search for the plain password covers both
// stores. Reopening the preferences makes the later load read from disk.
TEST_F(TovraChainStoreTest, PasswordStaysInProtectedStorage)
{
    platform::SealedFileStorage secrets(home.filePath(u"key"_s), home.filePath(u"values"_s));
    TovraChainStore store(prefs.get(), secrets);
    EXPECT_EQ(store.load(), TovraChainSettings{}); // disabled, socks5, all else none
    TovraChainSettings s = ready();
    s.password = u"p@ss"_s;
    ASSERT_TRUE(store.save(s));
    EXPECT_EQ(testing::filesHolding(home.path(), u"p@ss"_s), QStringList{});

    auto reopened = PreferencesStore::open(home.filePath(u"shared_preferences.json"_s));
    const TovraChainSettings loaded = TovraChainStore(reopened.get(), secrets).load();
    EXPECT_EQ(loaded.password, u"p@ss"_s);
    EXPECT_EQ(loaded.entry, u"hk-1"_s); // trimmed when saved
    EXPECT_EQ(loaded.username, u"me"_s);
    EXPECT_EQ(loaded.server, u"exit.example.org"_s);
    EXPECT_EQ(loaded.protocol, TovraChainProtocol::http);
    EXPECT_TRUE(loaded.enabled);
}

// The second save must delete what the first one wrote. A key left behind for a blank, unset or
// out-of-range value would bring the old value back on the next load.
TEST_F(TovraChainStoreTest, StoredValuesAndTheirRemoval)
{
    FakeProtectedStorage secrets;
    TovraChainStore store(prefs.get(), secrets);
    ASSERT_TRUE(store.save(ready()));
    EXPECT_EQ(prefs->getInt(u"tovra_chain_port"_s), 1080);
    EXPECT_EQ(secrets.values.value(u"tovra_chain_password"_s), QByteArray(" p w ")); // not trimmed

    TovraChainSettings cleared = ready();
    cleared.port = 65536;
    cleared.server = u" "_s;
    cleared.entry.reset();
    cleared.username = u""_s;
    cleared.password = u""_s;
    ASSERT_TRUE(store.save(cleared));
    for (const char* key : {"tovra_chain_port", "tovra_chain_server", "tovra_chain_entry", "tovra_chain_username"})
        EXPECT_FALSE(prefs->contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(secrets.values.contains(u"tovra_chain_password"_s));
    EXPECT_EQ(prefs->getString(u"tovra_chain_protocol"_s), u"http"_s);

    // The stored text is matched exactly, so "HTTP" in capitals falls back to socks5, the default,
    // just as an unknown word does.
    for (const char* stored : {"HTTP", "SOCKS5", "socks5", "other"}) {
        prefs->setString(u"tovra_chain_protocol"_s, QString::fromLatin1(stored));
        EXPECT_EQ(store.load().protocol, TovraChainProtocol::socks5) << stored;
    }
}

// load() has a side effect here: it writes the password to protected storage and then drops it
// from preferences. Dropping it before the write has succeeded would lose the only copy when
// storage refuses.
TEST_F(TovraChainStoreTest, PasswordOfAnOlderLayoutMovesToProtectedStorage)
{
    FakeProtectedStorage secrets;
    prefs->setString(u"tovra_chain_password"_s, u"old secret"_s);
    TovraChainStore store(prefs.get(), secrets);
    EXPECT_EQ(store.load().password, u"old secret"_s);
    EXPECT_FALSE(prefs->contains(u"tovra_chain_password"_s));
    EXPECT_EQ(secrets.values.value(u"tovra_chain_password"_s), QByteArray("old secret"));

    // When protected storage refuses it, the password still loads and stays
    // where it was until a later load can move it.
    FakeProtectedStorage refusing;
    refusing.failPuts = true;
    prefs->setString(u"tovra_chain_password"_s, u"again"_s);
    EXPECT_EQ(TovraChainStore(prefs.get(), refusing).load().password, u"again"_s);
    EXPECT_TRUE(prefs->contains(u"tovra_chain_password"_s));
}

} // namespace
} // namespace tovra
