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

// What a tap on a configured link does: opens it when it is http or https
// with a host; refuses any other link (another scheme, which the row still
// shows: no browser is handed it); says it is missing when none or blank.
enum class ConfiguredLink { open, refused, missing };
ConfiguredLink configuredLink(const std::optional<QString>& url);

// The language row a stored locale marks: 0 Simplified Chinese (none, "",
// "zh", "zh_CN"), 1 Traditional Chinese ("zh_TW", "zh_Hant", "zh_Hant_TW"),
// 2 English ("en"), and -1, no row, for every other value ("ja", "en_US"):
// the client then speaks another language than Simplified Chinese.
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
