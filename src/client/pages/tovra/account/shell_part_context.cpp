/*
 * Gives the shell's parts a clock, texts, deferred work, dialogs and session refreshes. Each
 * request goes to the services while they are set; the clock, the texts and the deferred work have
 * a local substitute without them, while a dialog or a refresh ends with nullopt. The services and
 * the dialog host are held by QPointer, so a request tests them at the moment it is made rather
 * than relying on an earlier check.
 */
#include "pages/tovra/account/shell_part_context.h"

#include "pages/tovra/account/shell_startup_data.h"
#include "pages/tovra/account/tovra_session_store.h"

#include "pages/tovra/brand/gateway_error_texts.h"

#include "common/print.h"
#include "views/frame_services.h"

#include <QDateTime>
#include <QTimer>

namespace tovra::pages::account {

ShellPartContext::ShellPartContext(QObject* parent) : QObject(parent) {}

void ShellPartContext::showFailure(std::exception_ptr failure) const
{
    if (mounted_)
        frame().showNotifier(brand::friendlyGatewayError(failure), platform::MessageKind::failure);
}

qint64 ShellPartContext::nowMs() const
{
    return services_ ? services_->frameHooks().nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QString ShellPartContext::todayKeyNow() const { return todayKey(QDateTime::fromMSecsSinceEpoch(nowMs()).date()); }

brand::TextContext ShellPartContext::textContext() const
{
    return services_ ? services_->frameHooks().textContext() : brand::TextContext{};
}

bool ShellPartContext::updatePromptShown() const { return services_ && services_->frameHooks().updatePromptShown(); }

void ShellPartContext::runAfterNextFrame(std::function<void()> work)
{
    QPointer self{this};
    // The work may outlive this object inside the services' hook, so the guard carries a weak
    // pointer and drops the work once the context is destroyed.
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    // Without services a zero timer runs the work on a later pass of the event loop, never inside
    // this call, so callers see the same deferred order either way.
    if (services_)
        services_->frameHooks().afterNextFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

void ShellPartContext::logNoOpener(const QString& request, const char* what)
{
    commonPrint().log(request + u": no opener of the "_s + QLatin1StringView(what) + u" is registered; nothing is shown"_s,
                      LogLevel::warning);
}

QCoro::Task<std::optional<QVariant>> ShellPartContext::openDialog(QUrl component, QVariantMap properties,
                                                                  std::chrono::milliseconds limit,
                                                                  std::function<void(QObject*)> created)
{
    // No view to show it in: as if it had been dismissed.
    if (!dialogs_ || !mounted_)
        co_return std::nullopt;
    // The mounted state is tested once, before opening; from here on the host alone decides when
    // the wait ends and with what answer.
    auto showing = dialogs_->open(std::move(component), std::move(properties), limit, std::move(created));
    std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer;
}

QCoro::Task<std::optional<GatewaySession>> ShellPartContext::refreshSessionFromToken(QString refreshToken,
                                                                                     QString email)
{
    if (!services_)
        co_return std::nullopt;
    // An empty e-mail means the shown one, read before the wait, so a sign-in that changes during
    // the refresh does not alter what is passed to the store.
    if (email.isEmpty())
        email = email_.value_or(QString());
    // The store announces the new session, which the session part then
    // shows while the view is mounted.
    auto refreshing = services_->sessions().refreshSessionFromToken(refreshToken, email);
    std::optional<GatewaySession> session = co_await refreshing;
    co_return session;
}

QCoro::Task<std::optional<GatewaySession>> ShellPartContext::refreshSession(GatewaySession session,
                                                                            std::optional<QString> email)
{
    // An e-mail that is given but empty still ends as the shown one, because
    // refreshSessionFromToken fills in empty text itself.
    return refreshSessionFromToken(session.refreshToken.value_or(QString()),
                                   email.value_or(email_.value_or(QString())));
}

} // namespace tovra::pages::account
