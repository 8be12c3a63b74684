/*
 * Decides for each URL whether a request connects directly or through the local proxy port.
 * handleFindProxy makes the decision as a text directive and logs it, proxyFor turns that text
 * into Qt's proxy type, and installHttpOverrides registers the choice with both the client's own
 * factory and Qt.
 */
#include "gateway/http_overrides.h"

#include "common/print.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// The log belongs to the UI thread.
void logOnUiThread(const QString& line)
{
    // With no application object there is no thread to post to, so the line is logged in place.
    // From another thread it is queued with its own copy of the text, and the caller does not
    // wait.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        commonPrint().log(line);
        return;
    }
    QMetaObject::invokeMethod(
        app, [line] { commonPrint().log(line); }, Qt::QueuedConnection);
}

} // namespace

QString MarluneHttpOverrides::handleFindProxy(const QUrl& url)
{
    // Returns before the log call, so requests to this address leave no entry.
    if (url.host() == u"127.0.0.1")
        return u"DIRECT"_s;
    const ProxyRunState state = proxyRunState();
    // Only the log line uses this port; the directive does not depend on it.
    const int defaultPort = url.scheme() == u"https" ? 443 : 80;
    logOnUiThread(u"find "_s + url.scheme() + u"://"_s + url.host() + u':' + QString::number(url.port(defaultPort))
                  + u" proxy: "_s + (state.started ? u"true"_s : u"false"_s));
    if (state.started && !state.suspended)
        return u"PROXY localhost:"_s + QString::number(state.mixedPort);
    return u"DIRECT"_s;
}

QNetworkProxy MarluneHttpOverrides::proxyFor(const QUrl& url) const
{
    const QString directive = handleFindProxy(url);
    if (!directive.startsWith(u"PROXY "_s))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // 6 is the length of "PROXY ": "PROXY localhost:7000" leaves "localhost:7000", split at the
    // last colon into host and port 7000.
    const QString address = directive.mid(6);
    const qsizetype colon = address.lastIndexOf(u':');
    return QNetworkProxy(QNetworkProxy::HttpProxy, address.left(colon), quint16(address.mid(colon + 1).toUInt()));
}

void installHttpOverrides()
{
    setProxyChoice(std::make_shared<MarluneHttpOverrides>());
    // Qt takes ownership of the factory, so it is not deleted here.
    QNetworkProxyFactory::setApplicationProxyFactory(new ProxyChoiceFactory);
}

} // namespace tovra
