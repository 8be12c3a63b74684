#pragma once
// The settings page's rules, without a view: the DNS-override patch, the LAN
// address as shown and copied, which configured links may be opened, the
// language rows and the autostart messages.
#include "pages/tovra/brand/shell_texts.h"

#include "models/patch_clash_config.h"

#include <QString>

#include <optional>

namespace tovra::pages::settings {

// The patch the DNS override uses, the same whether it is turned on or off:
// DNS enabled, respecting the rules, in fake-IP mode; TUN hijacking "any:53".
// Every other field stays as it is.
PatchClashConfig dnsOverridePatch(PatchClashConfig patch);

// "<ip>:<port>" with a non-blank address, else "获取中:<port>".
QString settingsLanAddress(const std::optional<QString>& lanIp, qint64 mixedPort);
// The address is still being looked up ("获取中...").
bool lanAddressPending(const QString& address);

// A configured link is opened only when it is http or https with a host;
// anything else counts as not configured.
bool isConfiguredLink(const std::optional<QString>& url);

// The language row a stored locale marks: 0 Simplified Chinese (none, "",
// "zh", "zh_CN" and every other value), 1 Traditional Chinese ("zh_TW",
// "zh_Hant", "zh_Hant_TW"), 2 English ("en").
int languageRow(const std::optional<QString>& locale);
// The locale a row stores.
QString languageRowLocale(int row);

// What the autostart switch says after asking the system, in the view's
// language (through the dictionary, which has no English for them).
struct AutoLaunchTexts {
    QString success;
    QString failure;
};
AutoLaunchTexts autoLaunchTexts(bool enable, const brand::TextContext& context);

} // namespace tovra::pages::settings
