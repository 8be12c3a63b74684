#pragma once
// What every part of the shell works in: the run's services and frame, its
// clock, whether the view is mounted, the dialogs the flows wait on, the work
// started that nobody awaits, and who is signed in. The shell state makes one
// and hands it to each part it makes, together with the parts that part
// calls; a part reaches nothing else of the shell.
//
// Who is signed in is read here by every part; only the session part changes
// it (and tells it with its own signals).
#include "gateway/gateway_records.h"
#include "pages/tovra/account/assign_and_notify.h"
#include "pages/tovra/account/shell_task_set.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "views/dialog_host.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace tovra::pages::account {

class OrderActions;
class SessionDialogs;
class SupportChatDialog;
class TovraShellSession;

class ShellPartContext : public QObject {
    Q_OBJECT

public:
    // How long a dialog a flow waits on may stay open before the flow gives
    // up on it, as if it had been dismissed.
    static constexpr std::chrono::minutes dialogLimit{60};

    explicit ShellPartContext(QObject* parent = nullptr);

    // The run's services (none before the view hands them over).
    TovraShellServices* services() const { return services_; }
    void setServices(TovraShellServices* services) { services_ = services; }
    // The frame of the services (the absent frame without them).
    PageFrame& frame() const { return services_ ? services_->frame() : frame::absentFrame(); }
    // A failed request's text as the user reads it, shown as a failure while
    // the view is mounted.
    void showFailure(std::exception_ptr failure) const;
    // The run's clock (the services' when they have one).
    qint64 nowMs() const;
    QString todayKeyNow() const;
    brand::TextContext textContext() const;
    bool updatePromptShown() const;
    // Runs the work after the view's next frame, unless this context is gone.
    void runAfterNextFrame(std::function<void()> work);

    // Whether the view is up. A value the view shows changes only while it
    // is; an operation that resumes after it went drops its result.
    bool mounted() const { return mounted_; }
    void setMounted(bool mounted) { mounted_ = mounted; }
    // The page data a flow writes: none once the view is gone.
    template <class Data>
    Data* shown(Data& data) const
    {
        return mounted_ ? &data : nullptr;
    }

    // Where the flows open the dialogs they wait on (the view's host).
    DialogHost* dialogs() const { return dialogs_; }
    void setDialogs(DialogHost* dialogs) { dialogs_ = dialogs; }
    // Opens the dialog at `component` in the view's host and waits for its
    // answer, at most `limit`: none when dismissed, the limit passed, the
    // view went, or there is no host.
    QCoro::Task<std::optional<QVariant>> openDialog(QUrl component, QVariantMap properties,
                                                    std::chrono::milliseconds limit,
                                                    std::function<void(QObject*)> created = {});

    // Starts work nobody waits for: its failure is logged, never thrown, and
    // settled() waits for its end.
    void startDetached(QCoro::Task<void> task, const QString& title) { tasks_.start(std::move(task), title); }
    template <class T>
    void startDetached(QCoro::Task<T> task, const QString& title)
    {
        startDetached(discardResult(std::move(task)), title);
    }
    QCoro::Task<bool> settled(std::chrono::milliseconds limit) { return tasks_.settled(limit); }
    int tasksRunning() const { return tasks_.running(); }

    // Work of later topics that a part started, and a view's request
    // reaching its operation: told, for tests and logs.
    void step(const QString& name) { Q_EMIT stepStarted(name); }
    void requested(const QString& operation, const QVariantList& arguments = {})
    {
        Q_EMIT operationRequested(operation, arguments);
    }

    // The purchase flow working for the shell; none until one registers.
    OrderActions* orderActions() const { return orderActions_; }
    void setOrderActions(OrderActions* actions) { orderActions_ = actions; }
    // The dialogs of the areas above that open them for the shell's flows:
    // the session's (sign-up, reset, new password) and the support chat.
    // None until one registers (its requests then show nothing).
    SessionDialogs* sessionDialogs() const { return sessionDialogs_; }
    void setSessionDialogs(SessionDialogs* dialogs) { sessionDialogs_ = dialogs; }
    SupportChatDialog* supportChat() const { return supportChat_; }
    void setSupportChat(SupportChatDialog* chat) { supportChat_ = chat; }
    // The same for a request that opens one: none registered is a wiring
    // fault the user sees only as a click that does nothing, so it is logged.
    SessionDialogs* sessionDialogsFor(const QString& request) const
    {
        return openerFor(sessionDialogs_, request, "session dialogs");
    }
    SupportChatDialog* supportChatFor(const QString& request) const
    {
        return openerFor(supportChat_, request, "support chat");
    }

    // Who is signed in: the session shown (none when signed out) and the
    // e-mail shown with it.
    const std::optional<GatewaySession>& session() const { return session_; }
    const std::optional<QString>& email() const { return email_; }
    // The shared refresh of a session whose access expired (the session
    // store's: the renewed session reaches the session part through the
    // store's signal), from its refresh token or for a session in hand. The
    // e-mail stored with it defaults to the shown one.
    QCoro::Task<std::optional<GatewaySession>> refreshSessionFromToken(QString refreshToken, QString email);
    QCoro::Task<std::optional<GatewaySession>> refreshSession(GatewaySession session,
                                                              std::optional<QString> email = std::nullopt);

Q_SIGNALS:
    void stepStarted(const QString& step);
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    friend class TovraShellSession;

    template <class Opener>
    static Opener* openerFor(Opener* opener, const QString& request, const char* what)
    {
        if (!opener)
            logNoOpener(request, what);
        return opener;
    }
    static void logNoOpener(const QString& request, const char* what);

    template <class T>
    static QCoro::Task<void> discardResult(QCoro::Task<T> task)
    {
        co_await task;
    }

    QPointer<TovraShellServices> services_;
    QPointer<DialogHost> dialogs_;
    bool mounted_ = false;
    ShellTaskSet tasks_;
    OrderActions* orderActions_ = nullptr;
    SessionDialogs* sessionDialogs_ = nullptr;
    SupportChatDialog* supportChat_ = nullptr;
    // Written by the session part alone.
    std::optional<GatewaySession> session_;
    std::optional<QString> email_;
};

} // namespace tovra::pages::account
