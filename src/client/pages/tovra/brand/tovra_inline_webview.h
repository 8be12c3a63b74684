#pragma once
// Which embedded browser this build offers the payment and support dialogs:
// the desktop build embeds a web view (Qt WebEngine here), and no other kind.

namespace tovra::pages::brand {

constexpr bool supportsTovraWindowsWebView() { return true; }
constexpr bool supportsTovraVandleWebView() { return false; }

} // namespace tovra::pages::brand
