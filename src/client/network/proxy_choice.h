#pragma once
// The process-wide choice of proxy for the client's own HTTP requests. Until
// something installs a choice, every request goes direct. The HTTP clients of
// the process ask it per request, so a new choice applies to the next request
// of every existing client.

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

#include <functional>
#include <memory>

namespace tovra {

class ProxyChoice {
public:
    virtual ~ProxyChoice() = default;
    virtual QNetworkProxy proxyFor(const QUrl& url) const = 0;
};

// Installs the process-wide choice (null: direct again). UI thread only.
void setProxyChoice(std::shared_ptr<const ProxyChoice> choice);
QNetworkProxy chooseProxy(const QUrl& url);

// What the proxy choice of the client's own requests follows: the run's
// state at the moment of a request.
struct ProxyRunState {
    bool started = false;   // the proxy run is counting
    bool suspended = false; // on an excluded Wi-Fi network
    int mixedPort = 7890;   // the core's mixed HTTP and SOCKS port on the loopback address
};

// Where that state comes from: the layer that holds the run's state installs
// it (UI thread only; empty: never started). Asked at each request on the UI
// thread, where the state lives; a request made on another thread gets what
// the UI thread saw last, since that state cannot be read there.
void setProxyRunStateSource(std::function<ProxyRunState()> source);
ProxyRunState proxyRunState();

// A proxy factory that asks the process-wide choice for every HTTP request
// (for a QNetworkAccessManager, or as the application's factory); other
// connections go direct.
class ProxyChoiceFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

} // namespace tovra
