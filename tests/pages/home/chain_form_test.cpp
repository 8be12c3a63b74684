// The chain proxy form: what it takes from the saved settings, how it reads
// what the user typed (as an attacker would type it) and the settings it
// hands on.
#include "pages/tovra/home/chain_form.h"

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::home;
using namespace Qt::StringLiterals;

namespace {

// Settings as they would come from the store. Nothing is checked here, so a test can hand in what
// the form would refuse, such as port 65536. Protocol, username and password keep their defaults
// unless the test sets them afterwards.
TovraChainSettings saved(bool enabled, std::optional<QString> entry, std::optional<QString> server,
                         std::optional<qint64> port)
{
    TovraChainSettings s;
    s.enabled = enabled;
    s.entry = std::move(entry);
    s.server = std::move(server);
    s.port = port;
    return s;
}

// The form as the user leaves it: the port is still text, and the protocol stays at its default.
ChainForm typed(const QString& server, const QString& port, const QString& username = {}, const QString& password = {})
{
    ChainForm f;
    f.server = server;
    f.port = port;
    f.username = username;
    f.password = password;
    return f;
}

// The refusals are compared as whole texts, since the message is how a test tells which check
// stopped the form. A change of wording in the form has to be made here too.
const QString noEntry = u"请先在首页节点选择入口节点"_s;
const QString noServer = u"请填写落地代理服务器"_s;
const QString badPort = u"落地代理端口不正确"_s;

TEST(ChainForm, PortIsAWholeNumberInRangeWithBlanksAround)
{
    struct Case {
        QString text;
        std::optional<qint64> port; // none: refused
    };
    const Case cases[] = {
        {u" 8080 "_s, 8080},
        {u"\t1080\u3000"_s, 1080},
        {u"1"_s, 1},
        {u"65535"_s, 65535},
        {u"00080"_s, 80},
        {u"+443"_s, 443},
        {u"0"_s, std::nullopt},
        {u"-0"_s, std::nullopt},
        {u"65536"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"-65535"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"+"_s, std::nullopt},
        {u"80 80"_s, std::nullopt},
        {u"+ 80"_s, std::nullopt},
        {u"8O"_s, std::nullopt},
        {u"80.0"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
        {u"0x50"_s, std::nullopt},
        {u"\uFF18\uFF10"_s, std::nullopt}, // full-width digits
        {u"\u0668\u0660"_s, std::nullopt}, // Arabic-Indic digits
        {u"80\u0000"_s, std::nullopt},
        {u"4294967377"_s, std::nullopt},           // 80 past 2^32: must not wrap to 80
        {u"18446744073709551696"_s, std::nullopt}, // 80 past 2^64
        {QString(100000, u'9'), std::nullopt},
    };
    // Switched off, the chain needs no entry. With it on, the missing entry would be reported
    // first and no case would reach the port check.
    const TovraChainSettings off = saved(false, std::nullopt, std::nullopt, std::nullopt);
    for (const Case& c : cases) {
        const ChainFormOutcome out = applyChainForm(off, std::nullopt, typed(u"proxy.example"_s, c.text));
        if (c.port) {
            // Fatal, because the next line dereferences the optional. Only the first 40 characters
            // are printed, which keeps the case of 100000 nines out of the log.
            ASSERT_TRUE(out.settings) << c.text.left(40).toStdString() << ": " << out.error.toStdString();
            EXPECT_EQ(out.settings->port, c.port) << c.text.toStdString();
        } else {
            EXPECT_FALSE(out.settings) << c.text.left(40).toStdString();
            EXPECT_EQ(out.error, badPort) << c.text.left(40).toStdString();
        }
    }
}

// The order is entry (only when enabled), then server, then port, and only the first failure is
// reported.
TEST(ChainForm, ChecksStopAtTheFirstFailureInOrder)
{
    struct Case {
        const char* what;
        TovraChainSettings saved;
        std::optional<QString> suggested;
        ChainForm form;
        QString error; // empty: accepted
    };
    // Cases that fail more than one check prove the order: with nothing typed and no entry, the
    // entry is named; with a blank server and port 0, the server is. The disabled case with
    // "saved.example" shows that an emptied field is refused, not filled from the saved server.
    const Case cases[] = {
        {"enabled, no entry anywhere, valid exit", saved(true, std::nullopt, std::nullopt, std::nullopt), std::nullopt,
         typed(u"proxy.example"_s, u"1080"_s), noEntry},
        {"enabled, blank entries", saved(true, u" \t "_s, std::nullopt, std::nullopt), u"\u3000"_s,
         typed(u"proxy.example"_s, u"1080"_s), noEntry},
        {"enabled, no entry, nothing typed", saved(true, std::nullopt, std::nullopt, std::nullopt), std::nullopt,
         typed({}, {}), noEntry},
        {"enabled, suggested entry",
         saved(true, std::nullopt, std::nullopt, std::nullopt),
         u"HK 01"_s,
         typed(u"proxy.example"_s, u"1080"_s),
         {}},
        {"disabled, no entry: only the exit is checked",
         saved(false, std::nullopt, std::nullopt, std::nullopt),
         std::nullopt,
         typed(u"proxy.example"_s, u"1080"_s),
         {}},
        {"disabled, empty server", saved(false, u"HK 01"_s, u"saved.example"_s, 1080), std::nullopt,
         typed({}, u"1080"_s), noServer},
        {"server of blanks", saved(false, std::nullopt, std::nullopt, std::nullopt), std::nullopt,
         typed(u" \t\r\n\u3000\u00A0\uFEFF"_s, u"1080"_s), noServer},
        {"server checked before port", saved(true, u"HK 01"_s, std::nullopt, std::nullopt), std::nullopt,
         typed(u"  "_s, u"0"_s), noServer},
        {"bad port with a server", saved(true, u"HK 01"_s, std::nullopt, std::nullopt), std::nullopt,
         typed(u"proxy.example"_s, u"70000"_s), badPort},
    };
    for (const Case& c : cases) {
        const ChainFormOutcome out = applyChainForm(c.saved, c.suggested, c.form);
        EXPECT_EQ(out.error, c.error) << c.what;
        // Settings and error exclude each other: settings come back exactly when the error is
        // empty.
        EXPECT_EQ(out.settings.has_value(), c.error.isEmpty()) << c.what;
    }
}

TEST(ChainForm, BuildsSettingsFromTheFormAndTheSavedFlag)
{
    // The saved exit and account differ from what is typed below, so any old value carried over
    // would break the comparison. Only the enabled flag and the entry may come from here.
    TovraChainSettings before = saved(true, u"  JP 东京 02 "_s, u"old.example"_s, 1);
    before.protocol = TovraChainProtocol::socks5;
    before.username = u"old"_s;
    before.password = u"old secret"_s;
    ChainForm form = typed(u"  proxy.example \n"_s, u" 3128 "_s, u"  alice\t"_s, u"  pass word \t"_s);
    form.protocol = TovraChainProtocol::http;

    // The suggestion differs from the saved entry to show which of the two is taken.
    ChainFormOutcome out = applyChainForm(before, u"HK 01"_s, form);
    ASSERT_TRUE(out.settings) << out.error.toStdString();
    TovraChainSettings expected;
    expected.enabled = true;
    expected.entry = u"JP 东京 02"_s; // the saved entry wins over the suggestion, trimmed
    expected.protocol = TovraChainProtocol::http;
    expected.server = u"proxy.example"_s;
    expected.port = 3128;
    expected.username = u"alice"_s;
    expected.password = u"  pass word \t"_s; // exactly as typed
    EXPECT_EQ(*out.settings, expected);
    EXPECT_TRUE(out.settings->ready());

    // Disabled, without any entry: saved switched off, entry none, empty
    // optional texts stay empty texts.
    out = applyChainForm(saved(false, std::nullopt, std::nullopt, std::nullopt), std::nullopt,
                         typed(u"proxy.example"_s, u"1080"_s, u"   "_s, {}));
    ASSERT_TRUE(out.settings);
    // The form does not switch the chain on: a valid exit saved while it is off leaves it off.
    EXPECT_FALSE(out.settings->enabled);
    EXPECT_EQ(out.settings->entry, std::nullopt);
    EXPECT_EQ(out.settings->username, u""_s);
    EXPECT_EQ(out.settings->password, u""_s);
    // A complete exit is not enough to be ready: this chain is off and has no entry.
    EXPECT_TRUE(out.settings->hasExit());
    EXPECT_FALSE(out.settings->ready());
}

TEST(ChainForm, ServerAndAccountTextsPassAsTypedApartFromTrimming)
{
    // Only blankness is checked: address forms, odd characters and sizes are
    // the exit proxy's business, and none of them breaks the form.
    const QString huge(1 << 20, u'a');
    // None of these begins or ends with a blank, so trimming leaves them alone and the same text
    // can be expected in all three fields. The blank inside "exa mple.com" stays, and
    // "proxy.example:8080" is kept whole, with no port split off.
    const QString cases[] = {
        u"::1"_s,      u"[2001:db8::1]"_s,   u"fe80::1%eth0"_s,       u"exa mple.com"_s,
        u"a\u0001b"_s, u"\u4F8B\u5B50.cn"_s, u"proxy.example:8080"_s, huge,
    };
    for (const QString& server : cases) {
        const ChainFormOutcome out = applyChainForm(saved(false, std::nullopt, std::nullopt, std::nullopt),
                                                    std::nullopt, typed(server, u"1080"_s, server, server));
        ASSERT_TRUE(out.settings) << server.left(40).toStdString();
        EXPECT_EQ(out.settings->server, server);
        EXPECT_EQ(out.settings->username, server);
        EXPECT_EQ(out.settings->password, server);
    }
}

// For settings that are ready, the core's state decides between effective and notInEffect. For the
// others, an entry and a complete exit give configured, and anything less gives pending.
TEST(ChainForm, StatusComesFromTheSavedSettingsTheEntryAndWhatTheCoreTook)
{
    using enum TovraChainState;
    struct Case {
        const char* what;
        TovraChainSettings saved;
        std::optional<QString> suggested;
        // Given by hand for each case, so no core is needed.
        TovraChainState effect;
        ChainStatus status;
    };
    // A suggested entry counts towards configured but does not make the settings ready: enabled
    // with the saved entry "  " and the suggestion "HK 01" gives configured. Port 65536 or a blank
    // server leaves the exit incomplete, so the status is pending even with a saved entry.
    const Case cases[] = {
        {"enabled and ready, in the core's configuration", saved(true, u"HK 01"_s, u"proxy.example"_s, 1080),
         std::nullopt, applied, ChainStatus::effective},
        {"enabled and ready, the entry a group", saved(true, u"自动选择"_s, u"proxy.example"_s, 1080), std::nullopt,
         entryIsGroup, ChainStatus::notInEffect},
        {"enabled and ready, not yet taken by the core", saved(true, u"HK 01"_s, u"proxy.example"_s, 1080),
         std::nullopt, unsent, ChainStatus::notInEffect},
        {"disabled with entry and exit", saved(false, u"HK 01"_s, u"proxy.example"_s, 1080), std::nullopt, off,
         ChainStatus::configured},
        {"disabled, suggested entry only", saved(false, std::nullopt, u"proxy.example"_s, 1080), u" HK 01 "_s, off,
         ChainStatus::configured},
        {"enabled, suggested entry only (not ready)", saved(true, u"  "_s, u"proxy.example"_s, 1080), u"HK 01"_s,
         incomplete, ChainStatus::configured},
        {"exit complete, no entry anywhere", saved(false, std::nullopt, u"proxy.example"_s, 1080), u"  "_s, off,
         ChainStatus::pending},
        {"enabled, port out of range", saved(true, u"HK 01"_s, u"proxy.example"_s, 65536), std::nullopt, incomplete,
         ChainStatus::pending},
        {"enabled, blank server", saved(true, u"HK 01"_s, u" "_s, 1080), u"HK 01"_s, incomplete, ChainStatus::pending},
        {"nothing saved", TovraChainSettings(), u"HK 01"_s, off, ChainStatus::pending},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chainStatus(c.saved, c.suggested, c.effect), c.status) << c.what;

    EXPECT_EQ(chainStatusText(ChainStatus::effective), u"已生效"_s);
    EXPECT_EQ(chainStatusText(ChainStatus::notInEffect), u"未生效"_s);
    EXPECT_EQ(chainStatusText(ChainStatus::configured), u"已配置"_s);
    EXPECT_EQ(chainStatusText(ChainStatus::pending), u"待配置"_s);
    EXPECT_TRUE(chainStatusPositive(ChainStatus::effective));
    EXPECT_FALSE(chainStatusPositive(ChainStatus::notInEffect));
    // Positive is not the same as in effect: configured counts as positive although the chain is
    // not acting, while notInEffect does not.
    EXPECT_TRUE(chainStatusPositive(ChainStatus::configured));
    EXPECT_FALSE(chainStatusPositive(ChainStatus::pending));
}

// Filling the form changes no text: the blanks around the server are shown as saved and are
// trimmed only when the form is applied. The port turns from a number into text.
TEST(ChainForm, FormStartsFromTheSavedSettings)
{
    TovraChainSettings s = saved(true, u"HK 01"_s, u" proxy.example "_s, 1080);
    s.protocol = TovraChainProtocol::http;
    s.username = u"alice"_s;
    s.password = u" secret "_s;
    ChainForm expected;
    expected.protocol = TovraChainProtocol::http;
    expected.server = u" proxy.example "_s;
    expected.port = u"1080"_s;
    expected.username = u"alice"_s;
    expected.password = u" secret "_s;
    EXPECT_EQ(chainFormFrom(s), expected);
    // Covers the first opening, before anything is saved: the port field has to be empty, not show
    // a number.
    EXPECT_EQ(chainFormFrom(TovraChainSettings()), ChainForm()) << "missing values give empty fields, SOCKS5";
}

} // namespace
