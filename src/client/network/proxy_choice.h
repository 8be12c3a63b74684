#pragma once
// The process-wide choice of proxy for the client's own HTTP requests. Until
// something installs a choice, every request goes direct. The HTTP clients of
// the process ask it per request, so a new choice applies to the next request
// of every existing client.

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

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

// A proxy factory that asks the process-wide choice for every HTTP request
// (for a QNetworkAccessManager, or as the application's factory); other
// connections go direct.
class ProxyChoiceFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

} // namespace tovra
