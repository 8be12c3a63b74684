/*
 * Turns stored values into what the settings page shows or does, with plain functions that keep no
 * state. SettingsPageModel uses them in both directions: languageRow reads a stored locale, and
 * languageRowLocale gives the one to store. The LAN address and its pending test share one text
 * prefix, so the two must change together.
 */
#include "pages/tovra/settings/page/settings_page_logic.h"

#include "common/web_address.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

PatchClashConfig dnsOverridePatch(PatchClashConfig patch)
{
    patch.dns.enable = true;
    patch.dns.respectRules = true;
    patch.dns.enhancedMode = DnsMode::fakeIp;
    patch.tun.dnsHijack = {u"any:53"_s};
    return patch;
}

QString settingsLanAddress(const std::optional<QString>& lanIp, qint64 mixedPort)
{
    const QString ip = lanIp.value_or(QString()).trimmed();
    if (ip.isEmpty())
        return u"获取中:"_s + QString::number(mixedPort);
    return ip + u':' + QString::number(mixedPort);
}

bool lanAddressPending(const QString& address) { return address.startsWith(u"获取中"_s); }

ConfiguredLink configuredLink(const std::optional<QString>& url)
{
    const QString trimmed = url.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return ConfiguredLink::missing;
    // StrictMode keeps QUrl from repairing a malformed link, so the check judges the text as
    // configured, less its outer blanks.
    return isWebAddress(QUrl(trimmed, QUrl::StrictMode)) ? ConfiguredLink::open : ConfiguredLink::refused;
}

int languageRow(const std::optional<QString>& locale)
{
    const QString value = locale.value_or(QString());
    if (value == u"en"_s)
        return 2;
    if (value == u"zh_TW"_s || value == u"zh_Hant"_s || value == u"zh_Hant_TW"_s)
        return 1;
    if (value.isEmpty() || value == u"zh_CN"_s || value == u"zh"_s)
        return 0;
    return -1;
}

QString languageRowLocale(int row)
{
    switch (row) {
    case 1:
        return u"zh_TW"_s;
    case 2:
        return u"en"_s;
    // Row 0 and every number without a row come here, so -1 gives zh_CN as well.
    default:
        return u"zh_CN"_s;
    }
}

AutoLaunchTexts autoLaunchTexts(bool enable, const brand::TextContext& context)
{
    if (enable)
        return {brand::lx(context, u"开机自启已开启"_s), brand::lx(context, u"开机自启开启失败，请检查系统权限"_s)};
    return {brand::lx(context, u"开机自启已关闭"_s), brand::lx(context, u"开机自启关闭失败，请稍后再试"_s)};
}

} // namespace tovra::pages::settings
