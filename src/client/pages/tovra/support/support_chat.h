#pragma once
// The support chat's address and the texts its dialog shows when the chat
// page cannot be shown.
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QString>

#include <optional>

namespace tovra::pages::support {

// The chat page used when the client settings name none: the build setting
// TOVRA_SUPPORT_URL.
extern const QString defaultSupportUrl;

// The address to open for a configured one: trimmed; missing, empty or
// without a scheme, the default; else its normalised form.
QString supportUrlFor(const std::optional<QString>& supportUrl);
// supportUrlFor the client settings the shell loaded last.
QString supportUrlWithContext();

// Only http and https addresses with a host are shown or opened.
bool isOpenableSupportAddress(const QString& address);
// Shown in place of the chat when the address is of any other kind.
inline const QString unusableSupportAddressText = QStringLiteral("在线客服地址无效，无法打开。");
// Shown in place of the chat when this build embeds no browser.
inline const QString inlineSupportUnavailableSimplified = QStringLiteral("当前平台暂不支持内嵌客服页面");

// The text for a browser that could not be set up, from its error's
// description.
QString windowsWebViewInitError(const QString& description);

QString supportLoadErrorText(brand::WebErrorStatus status);

} // namespace tovra::pages::support
