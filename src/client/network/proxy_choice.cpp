#include "network/proxy_choice.h"

namespace tovra {

namespace {

std::shared_ptr<const ProxyChoice>& installedChoice()
{
    static std::shared_ptr<const ProxyChoice> choice;
    return choice;
}

} // namespace

void setProxyChoice(std::shared_ptr<const ProxyChoice> choice) { installedChoice() = std::move(choice); }

QNetworkProxy chooseProxy(const QUrl& url)
{
    const auto choice = installedChoice();
    return choice ? choice->proxyFor(url) : QNetworkProxy(QNetworkProxy::NoProxy);
}

QList<QNetworkProxy> ProxyChoiceFactory::queryProxy(const QNetworkProxyQuery& query)
{
    return {chooseProxy(query.url())};
}

} // namespace tovra
