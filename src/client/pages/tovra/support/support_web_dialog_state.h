#pragma once
// The state of one opening of the support chat dialog: the chat address,
// the load progress and the error text shown in place of the page. The
// dialog's embedded page reports what the browser does (created, failed to
// start, loading, loaded, load failed) and the view shows what is here:
//
//   SupportWebDialogState { id: chat }
//   WebPageLoader { url: chat.pageAddress; ... onPage: chat.pageCreated() }
//
// A load error is shown only when the page has not completed 3 s later (a
// page that completes after an error of one of its parts shows, and shows no
// error). Destroying the state stops its timer; nothing of it outlives the
// dialog.
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tovra::shell {

class SupportWebDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The address from the client settings (or the default), as computed
    // when the dialog opened.
    Q_PROPERTY(QString address READ address CONSTANT)
    // The address for the embedded page: empty while it must not be shown
    // (no browser in this build, or an address that is not http or https
    // with a host).
    Q_PROPERTY(QString pageAddress READ pageAddress CONSTANT)
    // Whether "open outside" may open the address.
    Q_PROPERTY(bool openable READ openable CONSTANT)
    Q_PROPERTY(bool browserAvailable READ browserAvailable CONSTANT)
    // The page was created and asked to load.
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    // Empty while no error is shown.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit SupportWebDialogState(QObject* parent = nullptr);
    // For tests: the address, whether a browser exists and the error timer.
    SupportWebDialogState(QString address, bool browserAvailable, std::unique_ptr<OneShotTimer> timer,
                          QObject* parent = nullptr);

    QString address() const { return address_; }
    QString pageAddress() const { return browserAvailable_ && openable_ ? address_ : QString(); }
    bool openable() const { return openable_; }
    bool browserAvailable() const { return browserAvailable_; }
    bool initialised() const { return initialised_; }
    int progress() const { return progress_; }
    QString errorText() const { return errorText_; }

    // The embedded page exists and was given the address.
    Q_INVOKABLE void pageCreated();
    // The embedded page could not be created; `description` says why.
    Q_INVOKABLE void pageFailed(const QString& description);
    // Load states of the browser.
    Q_INVOKABLE void loadingStarted();
    Q_INVOKABLE void loadingCompleted();
    Q_INVOKABLE void loadingStopped();
    // A load failed, as the browser engine reports it (see webErrorStatusOf).
    Q_INVOKABLE void loadFailed(int errorDomain, int errorCode);
    // Opens the address in the system browser; an address that is not
    // openable is not handed on.
    Q_INVOKABLE void openExternally() const;

Q_SIGNALS:
    void changed();

private:
    void set(bool initialised, int progress, QString errorText);

    QString address_;
    bool openable_ = false;
    bool browserAvailable_ = false;
    TovraWebViewLoadErrorDelay* delay_ = nullptr;
    bool initialised_ = false;
    int progress_ = 0;
    QString errorText_;
};

} // namespace tovra::shell
