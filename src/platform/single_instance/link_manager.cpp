/*
 * Sends each deep link either to one registered callback or into a bounded queue until there is a
 * callback. receive() filters with AppLinkServer::isAppLink, and handle() then logs a shortened
 * form and passes on only the address that installConfigUrl() extracts. Registering a listener
 * replays the queue, oldest first, through the same handle(). Nothing here locks the callback or
 * the queue.
 */
#include "platform/single_instance/link_manager.h"

#include "common/print.h"
#include "platform/single_instance/app_link_server.h"
#include "common/web_address.h"

#include <QUrl>
#include <QUrlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace tovra::platform {

LinkManager::LinkManager(QObject* parent) : QObject(parent) {}

void LinkManager::initAppLinksListen(Callback callback)
{
    commonPrint().log(u"initAppLinksListen"_s);
    destroy();
    callback_ = std::move(callback);
    // Emptying the queue before the replay means a callback that calls receive() or registers
    // again cannot change the list being walked or get these links twice.
    const auto waiting = std::exchange(pending_, {});
    for (const QString& link : waiting)
        handle(link);
}

void LinkManager::destroy() { callback_ = nullptr; }

void LinkManager::receive(const QString& link)
{
    if (!AppLinkServer::isAppLink(link)) {
        commonPrint().log(u"onAppLink: refused a link that is not the client's"_s, LogLevel::warning);
        return;
    }
    if (callback_) {
        handle(link);
        return;
    }
    if (pending_.size() >= maxPending)
        pending_.removeFirst();
    pending_.append(link);
}

QString LinkManager::loggable(const QString& link)
{
    const QUrl url(link);
    // Text that QUrl cannot parse is cut at its first '?' or '#', so a query stays out of the log
    // here too.
    if (!url.isValid())
        return link.section(u'?', 0, 0).section(u'#', 0, 0);
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

std::optional<QString> LinkManager::installConfigUrl(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host() != u"install-config"_s)
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(u"url"_s))
        return std::nullopt;
    // Decoding comes before the check, so the address judged is the same string the callback gets:
    // "%3A%2F%2F" has already become "://".
    const QString value = query.queryItemValue(u"url"_s, QUrl::FullyDecoded);
    const QUrl target(value, QUrl::StrictMode);
    if (!isWebAddress(target))
        return std::nullopt;
    return value;
}

void LinkManager::handle(const QString& link)
{
    commonPrint().log(u"onAppLink: "_s + loggable(link));
    const auto url = installConfigUrl(link);
    if (!url) {
        const QUrl parsed(link);
        // An empty result does not say why, so the link is parsed again to warn only when an
        // address was offered and turned down.
        if (parsed.host() == u"install-config"_s && QUrlQuery(parsed).hasQueryItem(u"url"_s))
            commonPrint().log(u"onAppLink: the offered address is not http or https with a host"_s, LogLevel::warning);
        return;
    }
    // A copy: the callback may replace the listener.
    auto callback = callback_;
    callback(*url);
}

LinkManager* linkManager()
{
    // Never deleted, so the pointer stays valid even while static objects are destroyed at exit.
    static LinkManager* instance = new LinkManager();
    return instance;
}

} // namespace tovra::platform
