#include "network/proxy_choice.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace tovra {

namespace {

std::shared_ptr<const ProxyChoice>& installedChoice()
{
    static std::shared_ptr<const ProxyChoice> choice;
    return choice;
}

std::function<ProxyRunState()>& runStateSource()
{
    static std::function<ProxyRunState()> source;
    return source;
}

// The state the UI thread saw last, for requests made on other threads.
struct LastSeen {
    QMutex mutex;
    ProxyRunState state;
};

LastSeen& lastSeen()
{
    static LastSeen seen;
    return seen;
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

void setProxyRunStateSource(std::function<ProxyRunState()> source)
{
    runStateSource() = std::move(source);
    QMutexLocker lock(&lastSeen().mutex);
    lastSeen().state = {};
}

ProxyRunState proxyRunState()
{
    if (!onUiThread()) {
        QMutexLocker lock(&lastSeen().mutex);
        return lastSeen().state;
    }
    const ProxyRunState state = runStateSource() ? runStateSource()() : ProxyRunState{};
    QMutexLocker lock(&lastSeen().mutex);
    lastSeen().state = state;
    return state;
}

void setProxyChoice(std::shared_ptr<const ProxyChoice> choice) { installedChoice() = std::move(choice); }

QNetworkProxy chooseProxy(const QUrl& url)
{
    const auto choice = installedChoice();
    return choice ? choice->proxyFor(url) : QNetworkProxy(QNetworkProxy::NoProxy);
}

QList<QNetworkProxy> ProxyChoiceFactory::queryProxy(const QNetworkProxyQuery& query)
{
    // The choice is for HTTP requests; plain sockets and servers (the core
    // link, the stand-ins) never go through it.
    if (query.queryType() != QNetworkProxyQuery::UrlRequest)
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {chooseProxy(query.url())};
}

} // namespace tovra
