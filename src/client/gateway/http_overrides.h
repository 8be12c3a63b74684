#pragma once
// The process-wide proxy choice for the client's own HTTP requests: requests
// to 127.0.0.1 always go direct; the others go through the core's mixed port
// on the loopback address while the proxy is started and not suspended, and
// direct otherwise. Decided per request from the run's state as it is then
// (network/proxy_choice.h: the source the state layer installs), so a change
// applies to the next request of every existing client.
#include "network/proxy_choice.h"

#include <QString>
#include <QUrl>

namespace tovra {

class MarluneHttpOverrides final : public ProxyChoice {
public:
    // "DIRECT", or "PROXY localhost:<mixed port>". Logs the decision with the
    // URL's scheme, host and port only: URLs may carry tokens.
    static QString handleFindProxy(const QUrl& url);

    QNetworkProxy proxyFor(const QUrl& url) const override;
};

// Makes MarluneHttpOverrides the process-wide choice, for the clients that ask
// it through their own ProxyChoiceFactory and, as the application's proxy
// factory, for every other QNetworkAccessManager (for those, Qt itself keeps
// "localhost" and loopback addresses direct). Once, at start-up, on the UI
// thread.
void installHttpOverrides();

} // namespace tovra
