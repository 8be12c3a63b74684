/*
 * Pins the exact output of the string, naming and address helpers behind utils(), Utils and two
 * free functions. Where edge cases are many, a table pairs inputs with expected results and the
 * input is streamed into the failure message, so a new row needs no name of its own. The generated
 * names cannot be compared with fixed text, so those are matched against patterns and checked for
 * being unique or stable. The tests share no state of their own and can run in any order.
 */
#include "common/utils.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace tovra;

TEST(Utils, OverwriteLabels)
{
    // A number in parentheses counts only at the very end: "a(1)b" gets a fresh "(1)", while
    // "Home(99)" carries over to "Home(100)". Leading zeros are dropped, so "x(007)" becomes
    // "x(8)".
    const std::pair<const char*, const char*> cases[] = {
        {"Home", "Home(1)"},
        {"Home(1)", "Home(2)"},
        {"Home(99)", "Home(100)"},
        {"(3)", "(4)"},
        {"a(1)b", "a(1)b(1)"},
        {"x(007)", "x(8)"},
        {"x(000)", "x(1)"},
        {"", "(1)"},
        {"n(99999999999999999999999)", "n(100000000000000000000000)"}, // beyond 64 bits
        {"a(\u0663)", "a(\u0663)(1)"},                                 // only ASCII digits count
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(utils().getOverwriteLabel(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Utils, FileNameForDisposition)
{
    // The encoded filename* wins over filename, but without its charset prefix it is passed over,
    // which is how "fallback.yaml" is chosen. Inside quotes a semicolon is part of the name and a
    // backslash escape is undone. A header that yields no name gives nullopt, not an empty name.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {"attachment; filename*=UTF-8''report%20A.yaml", "report A.yaml"},
        {"attachment; filename=\"plain.yaml\"; filename*=UTF-8''%E4%B8%AD.yaml", QString::fromUtf8("中.yaml")},
        {"attachment; filename*=report.yaml; filename=\"fallback.yaml\"", "fallback.yaml"},
        {"attachment; filename=\"a \\\"q\\\" b;c.yaml\"", "a \"q\" b;c.yaml"},
        {"attachment; filename=  bare.yaml  ", "bare.yaml"},
        {"attachment", std::nullopt},
        {"attachment; name=x", std::nullopt},
        {"attachment; filename=\"open", std::nullopt},         // unterminated quote
        {"attachment; filename=\"a\" junk", std::nullopt},     // junk after a quoted value
        {"attachment; filename*=UTF-8''bad%zz", std::nullopt}, // bad escape
        {"attachment; filename*=UTF-8''%FF%FE", std::nullopt}, // not UTF-8
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(utils().getFileNameForDisposition(in), out) << in.value_or("(none)").toStdString();
}

TEST(Utils, ReleaseBody)
{
    EXPECT_TRUE(utils().parseReleaseBody(std::nullopt).isEmpty());
    // Text is trimmed, and an item left empty by that is dropped.
    EXPECT_EQ(utils().parseReleaseBody(QStringLiteral("- fix a\n-  add b\n- ")), QStringList({"fix a", "add b"}));
    // An empty item must not run on over the line break and take the next line's dash into its
    // text.
    EXPECT_EQ(utils().parseReleaseBody(QStringLiteral("- \nfix b")), QStringList({"fix b"}));
    EXPECT_EQ(utils().parseReleaseBody(QStringLiteral("notes: - inline")), QStringList({"inline"}));
}

TEST(Utils, LocalIpPrefersWifiThenIPv4)
{
    // Wi-Fi outranks the address family: a Wi-Fi IPv6 address beats a wired IPv4 one. Within an
    // interface, or among wired ones, IPv4 comes first, and an interface without addresses is
    // passed over.
    const QHostAddress v4a("192.168.1.5"), v4b("10.0.0.7"), v6("2001:db8::1");
    using L = QList<NetworkInterfaceInfo>;
    EXPECT_EQ(Utils::pickLocalIpAddress(L{}), "");
    EXPECT_EQ(Utils::pickLocalIpAddress(L{{"enp3s0", {v4b}}, {"wlan0", {v6, v4a}}}), "192.168.1.5");
    EXPECT_EQ(Utils::pickLocalIpAddress(L{{"docker0", {v6}}, {"enp3s0", {v4b}}}), "10.0.0.7");
    EXPECT_EQ(Utils::pickLocalIpAddress(L{{"Wi-Fi", {v6}}, {"enp3s0", {v4b}}}), "2001:db8::1");
    EXPECT_EQ(Utils::pickLocalIpAddress(L{{"wlan0", {}}, {"enp3s0", {v4b}}}), "10.0.0.7");
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_TRUE((NetworkInterfaceInfo{"eth0", {}}.isWifi()));
    EXPECT_FALSE((NetworkInterfaceInfo{"eth1", {}}.isWifi()));
}

TEST(Utils, IdsAndNames)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    static const QRegularExpression id(QStringLiteral("^[0-9]{16,}[a-z]{8}$"));
    // Collects the results of id() alone; 200 drawn in a tight loop must differ, so a clock
    // reading by itself would not do.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString u = utils().uuidV4();
        EXPECT_TRUE(uuid.match(u).hasMatch()) << u.toStdString();
        const QString s = utils().id();
        EXPECT_TRUE(id.match(s).hasMatch()) << s.toStdString();
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 200);

    static const QRegularExpression pipe(QStringLiteral("^\\\\\\\\\\.\\\\pipe\\\\tovraCore_(\\d{1,4})$"));
    EXPECT_TRUE(pipe.match(windowsPipeName()).hasMatch()) << windowsPipeName().toStdString();
    // The number in the name must stay the same between calls in one process.
    EXPECT_EQ(windowsPipeName(), windowsPipeName());

    EXPECT_EQ(userAgentForVersion("1.2.3"), "tovra/v1.2.3 Platform/windows");
}
