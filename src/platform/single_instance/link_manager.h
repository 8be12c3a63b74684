#pragma once
// `LinkManager`: hands deep links (URLs of the client's schemes) to the
// application view. Links come from the first argument at start and from
// later launches (AppLinkServer); those that arrive before anybody listens
// wait for the first listener.
//
// Every link is logged as "onAppLink: " and the link without its query (the
// query may carry tokens). A link with the host "install-config" and a query
// parameter "url" offers that parameter's decoded value to the callback, but
// only an http or https address with a host; anything else is only logged.
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tovra::platform {

class LinkManager : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& url)>;
    // Links kept while nobody listens; a new one beyond these drops the
    // oldest (the newest is what the user just clicked).
    static constexpr int maxPending = 16;

    explicit LinkManager(QObject* parent = nullptr);

    // Replaces the listener; pending links reach it at once.
    void initAppLinksListen(Callback callback);
    // Drops the listener; later links wait again.
    void destroy();

    // A link of the deep-link stream (the start argument, a forwarded link).
    void receive(const QString& link);

    // The link as it may be logged: no query, no fragment, no user info.
    static QString loggable(const QString& link);
    // The address an "install-config" link offers, when it offers one the
    // client may open.
    static std::optional<QString> installConfigUrl(const QString& link);

private:
    void handle(const QString& link);

    Callback callback_;
    QList<QString> pending_;
};

// The process-wide manager, made on first use.
LinkManager* linkManager();

} // namespace tovra::platform
