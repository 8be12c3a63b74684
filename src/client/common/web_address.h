#pragma once
#include <QUrl>

namespace tovra {

// The only addresses we open in a browser, download from or send a request
// to: valid http or https with a host (never file:, javascript:, data:, ...).
bool isWebAddress(const QUrl& url);

} // namespace tovra
