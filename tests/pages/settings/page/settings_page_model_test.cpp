// The settings page's backend on a container of its own: the DNS override,
// the LAN switch and address, the language and theme rows, autostart, and
// the links it opens.
#include "settings_fake_platform.h"

#include "pages/tovra/settings/page/settings_page_logic.h"
#include "pages/tovra/settings/page/settings_page_model.h"

#include "providers/settings_cells.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::settings;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// These tests drive a real SettingsPageModel against a FakeSettingsPlatform, which applies the
// model's changes to a container of its own and records the toasts, applies, lookups and opened
// links. A check therefore reads two sides: the cells the model wrote and the records of what it
// asked for. The model needs its platform before start(), so SetUp joins the two and leaves
// starting to the test, which can first set cells or the platform's answers. Tests that need a
// started page call started().
class SettingsPageModelTest : public ::testing::Test {
protected:
    // Table tests also call this by hand for each case, so that a case begins with zero counters,
    // empty records and a model that has not started.
    void SetUp() override
    {
        platform = std::make_shared<FakeSettingsPlatform>();
        model = std::make_unique<SettingsPageModel>();
        model->setPlatform(platform);
    }
    // The fake counts a lookup as it begins, so a count above zero shows that start() has asked
    // for the address. LanAddressCopy relies on this first lookup being counted here.
    void started()
    {
        model->start();
        waitUntil([this] { return platform->ipLookups > 0; });
    }
    StateContainer& cells() { return platform->cells(); }

    std::shared_ptr<FakeSettingsPlatform> platform;
    std::unique_ptr<SettingsPageModel> model;
};

TEST_F(SettingsPageModelTest, DnsOverrideOnThenOffKeepsThePatchAndOnlyTheFlagDiffers)
{
    started();
    ASSERT_TRUE(model->ready());
    model->toggleDnsOverride();
    EXPECT_TRUE(model->overrideDns());
    EXPECT_TRUE(cells().read(overrideDnsProvider()));
    model->toggleDnsOverride();
    EXPECT_FALSE(model->overrideDns());
    EXPECT_FALSE(cells().read(overrideDnsProvider()));

    // Read after the switch is off again: the DNS fields and the hijack entry must still be there,
    // since switching off clears the flag alone.
    const PatchClashConfig patch = cells().read(patchClashConfigProvider());
    EXPECT_TRUE(patch.dns.enable);
    EXPECT_TRUE(patch.dns.respectRules);
    EXPECT_EQ(patch.dns.enhancedMode, DnsMode::fakeIp);
    EXPECT_EQ(patch.tun.dnsHijack, QList<QString>{u"any:53"_s});
    EXPECT_EQ(platform->toasts, (QStringList{u"DNS 覆写已开启"_s, u"DNS 覆写已关闭"_s}));
    // The fake counts requests and does not merge them, so two toggles give 2 here even though
    // they come in one burst.
    EXPECT_EQ(platform->applies, 2) << "each change asks for the debounced apply";
}

TEST_F(SettingsPageModelTest, DnsOverridePatchTouchesOnlyItsFields)
{
    PatchClashConfig before;
    // The enable flag, the mode and the hijack list start at values the patch has to replace;
    // ipv6, the nameserver, tun.enable and allowLan are there to be carried through unchanged.
    before.dns.enable = false;
    before.dns.ipv6 = true;
    before.dns.enhancedMode = DnsMode::redirHost;
    before.dns.nameserver = {u"1.1.1.1"_s};
    before.tun.enable = true;
    before.tun.dnsHijack = {};
    before.allowLan = true;
    PatchClashConfig expected = before;
    expected.dns.enable = true;
    expected.dns.respectRules = true;
    expected.dns.enhancedMode = DnsMode::fakeIp;
    expected.tun.dnsHijack = {u"any:53"_s};
    EXPECT_EQ(dnsOverridePatch(before), expected);
    // Applying the patch to its own result changes nothing, so switching the override on
    // repeatedly cannot pile up hijack entries.
    EXPECT_EQ(dnsOverridePatch(dnsOverridePatch(before)), expected);
}

TEST_F(SettingsPageModelTest, AllowLanWritesThePatchAndApplies)
{
    started();
    // Attached after the start, so the single signal expected below comes from the switch and not
    // from loading.
    QSignalSpy changed(model.get(), &SettingsPageModel::allowLanChanged);
    model->setAllowLan(true);
    EXPECT_TRUE(cells().read(patchClashConfigProvider()).allowLan);
    EXPECT_TRUE(model->allowLan());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(platform->applies, 1);
    EXPECT_TRUE(platform->toasts.isEmpty());
}

TEST_F(SettingsPageModelTest, AChangeMadeElsewhereShowsAtOnce)
{
    started();
    // Writes the cell directly, past the model, and the checks follow without a wait: the model
    // has to reflect the container synchronously.
    cells().notifier(patchClashConfigProvider()).update([](PatchClashConfig p) {
        p.mixedPort = 7999;
        p.allowLan = true;
        return p;
    });
    EXPECT_TRUE(model->allowLan());
    // The fake has no address, so the placeholder stands in for it, but the port already follows
    // the cell.
    EXPECT_EQ(model->lanAddress(), u"获取中:7999"_s);
    cells().notifier(themeSettingProvider()).update([](ThemeProps t) {
        t.themeMode = ThemeMode::dark;
        return t;
    });
    EXPECT_EQ(model->themeMode(), 2);
}

TEST_F(SettingsPageModelTest, LanAddressCopy)
{
    struct Case {
        const char* name;
        QString ip;
        QString shown;
        QString toast;
        QString copied;
    };
    const Case cases[] = {
        {"no address", QString(), u"获取中:7890"_s, u"暂未获取到内网 IP"_s, QString()},
        {"blank address", u" \t"_s, u"获取中:7890"_s, u"暂未获取到内网 IP"_s, QString()},
        {"an address", u" 192.168.1.5 "_s, u"192.168.1.5:7890"_s, u"局域网代理地址已复制"_s, u"192.168.1.5:7890"_s},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set before started(), because the first lookup is made during the start.
        platform->lanIp = c.ip;
        started();
        EXPECT_EQ(model->lanAddress(), c.shown) << c.name;
        auto copying = model->runCopyLanAddress();
        waitUntil([&] { return !platform->toasts.isEmpty(); });
        EXPECT_EQ(platform->toasts, QStringList{c.toast}) << c.name;
        EXPECT_EQ(platform->clipboard, c.copied) << c.name;
        if (c.copied.isEmpty()) {
            // One lookup from the start plus one from the copy makes 2.
            EXPECT_EQ(platform->ipLookups, 2) << c.name << ": one fresh lookup before giving up";
        }
    }
}

TEST_F(SettingsPageModelTest, LanguageRowsAndWhatTheyStore)
{
    struct Case {
        std::optional<QString> locale;
        int row;
    };
    // A stored locale none of the rows stores marks no row: the client speaks
    // its language, not Simplified Chinese.
    const Case cases[] = {{std::nullopt, 0}, {u""_s, 0},      {u"zh"_s, 0},         {u"zh_CN"_s, 0},
                          {u"zh_Hant"_s, 1}, {u"zh_TW"_s, 1}, {u"zh_Hant_TW"_s, 1}, {u"en"_s, 2},
                          {u"ja"_s, -1},     {u"ru"_s, -1},   {u"en_US"_s, -1}};
    started();
    for (const Case& c : cases) {
        cells().notifier(appSettingProvider()).update([&](AppSettingProps a) {
            a.locale = c.locale;
            return a;
        });
        EXPECT_EQ(model->languageRow(), c.row) << c.locale.value_or(u"(none)"_s).toStdString();
    }

    // Several locales may read as one row, but a row stores a single form: row 1 also shows for
    // zh_Hant, yet choosing it writes zh_TW.
    model->setLanguageRow(1);
    EXPECT_EQ(cells().read(appSettingProvider()).locale, u"zh_TW"_s);
    model->setLanguageRow(2);
    EXPECT_EQ(cells().read(appSettingProvider()).locale, u"en"_s);
    model->setLanguageRow(0);
    EXPECT_EQ(cells().read(appSettingProvider()).locale, u"zh_CN"_s) << "never back to following the system";
    // A row outside the list is ignored, so the zh_CN of the step before stays.
    model->setLanguageRow(7);
    EXPECT_EQ(cells().read(appSettingProvider()).locale, u"zh_CN"_s);
    model->setThemeMode(0);
    EXPECT_EQ(cells().read(themeSettingProvider()).themeMode, ThemeMode::system);
    model->setThemeMode(-1);
    EXPECT_EQ(cells().read(themeSettingProvider()).themeMode, ThemeMode::system);
}

TEST_F(SettingsPageModelTest, AutostartFailureMovesTheSwitchBack)
{
    struct Case {
        const char* name;
        bool value;
        bool answer;
        bool throws;
        // The setting once the request has ended. It starts as the opposite of value, so a failed
        // request ends where it began: "disable refused" starts true, asks for false and stays
        // true.
        bool stored;
        QString toast;
    };
    // A platform that throws is handled like one that answers false, with the same toast, even
    // though its answer is set to true.
    const Case cases[] = {
        {"enabled", true, true, false, true, u"开机自启已开启"_s},
        {"refused", true, false, false, false, u"开机自启开启失败，请检查系统权限"_s},
        {"no service", true, true, true, false, u"开机自启开启失败，请检查系统权限"_s},
        {"disable refused", false, false, false, true, u"开机自启关闭失败，请稍后再试"_s},
    };
    for (const Case& c : cases) {
        SetUp();
        cells().notifier(appSettingProvider()).update([&](AppSettingProps a) {
            a.autoLaunch = !c.value;
            return a;
        });
        platform->autoLaunchAnswer = c.answer;
        platform->autoLaunchThrows = c.throws;
        started();
        QList<bool> shown;
        // Records each position the switch shows. For "refused" the first is true, although the
        // stored setting ends as false.
        QObject::connect(model.get(), &SettingsPageModel::autoLaunchChanged,
                         [&] { shown.append(model->autoLaunch()); });
        model->toggleAutoLaunch(c.value);
        ASSERT_TRUE(waitUntil([&] { return !model->autoLaunchBusy(); })) << c.name;
        EXPECT_EQ(cells().read(appSettingProvider()).autoLaunch, c.stored) << c.name;
        EXPECT_EQ(platform->toasts, QStringList{c.toast}) << c.name;
        EXPECT_EQ(shown.first(), c.value) << c.name << ": the switch moves before the system answers";
    }
}

TEST_F(SettingsPageModelTest, LinksOpenOnlyWhenWebAddressesWithAHost)
{
    // A link of another scheme is on the row as given; a tap says it cannot
    // be opened rather than that none is configured.
    const QString missing = u"官方网站暂未配置"_s;
    const QString refused = u"该链接无法打开"_s;
    struct Case {
        QVariant url;
        QString toast; // none: opened
    };
    const Case cases[] = {
        {u"https://tovra.example/"_s, {}},
        {u" http://tovra.example/x?a=1 "_s, {}},
        {u"file:///etc/passwd"_s, refused},
        {u"javascript:x"_s, refused},
        {u"https://"_s, refused},
        {u"tovra://open"_s, refused},
        {u"tg://resolve?domain=tovra_group"_s, refused},
        {u"   "_s, missing},
        {QVariant(), missing},
    };
    for (const Case& c : cases) {
        platform->opened.clear();
        platform->toasts.clear();
        model->openConfiguredUrl(c.url, missing);
        EXPECT_EQ(platform->opened.size(), c.toast.isEmpty() ? 1 : 0) << c.url.toString().toStdString();
        EXPECT_EQ(platform->toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast})
            << c.url.toString().toStdString();
    }
    // The refusal text must also have an entry in the English dictionary, or English users would
    // see the Chinese.
    EXPECT_EQ(pages::brand::lx({.isEnglish = true}, refused), u"This link can't be opened"_s);
}

} // namespace
