#pragma once
// The state of a page shown in the embedded browser of a dialog (the
// payment page, the support chat): its address, the load progress and the
// error text shown in place of the page. The dialog's EmbeddedWebPage.qml
// reports what the browser does (created, failed to start, loading, loaded,
// load failed, moved) and the view shows what is here:
//
//   WebPageLoader {
//       source: "qrc:/Tovra/Pages/Brand/EmbeddedWebPage.qml"
//       url: state.pageAddress
//       onStatusChanged: if (status === Loader.Ready) { page.pageState = state; state.pageCreated() }
//   }
//
// A load error is shown only when the page has not completed 3 s later (a
// page that completes after an error of one of its parts shows, and shows no
// error). After stopPage() nothing here changes any more: late browser
// events and timers are dropped.
#include "pages/tovra/brand/tovra_webview_load_guard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tovra {
class PageFrame;
} // namespace tovra

namespace tovra::pages::brand {

class EmbeddedPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the state of a dialog's embedded page, made with the dialog")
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
    // What one kind of page says when it cannot be shown.
    struct Texts {
        // The address is not http or https with a host.
        QString unusableAddress;
        // The browser could not be set up, from its error's description.
        QString (*initError)(const QString& description) = nullptr;
        // A load failed.
        QString (*loadError)(WebErrorStatus status) = nullptr;
        // Names the opening outside in the log.
        QString openTitle;
        // What the page says when the browser cannot take its address (none:
        // the frame's own words).
        QString (*openFailed)() = nullptr;
    };

    EmbeddedPageState(QString address, bool browserAvailable, std::unique_ptr<OneShotTimer> errorTimer, Texts texts,
                      QObject* parent = nullptr);

    const QString& address() const { return address_; }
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
    // The page moved to `address`; nothing happens here.
    Q_INVOKABLE virtual void addressChanged(const QString& address);
    // Opens the address in the system browser through the page's frame; an
    // address that is not openable is not handed on.
    Q_INVOKABLE void openExternally() const;

Q_SIGNALS:
    void changed();
    // The page should load its address again.
    void reloadRequested();

protected:
    // The frame of the page's context, which opens addresses outside: the
    // kind of page finds it in its context; without one, the absent frame.
    virtual PageFrame& pageFrame() const;
    // False once stopPage() ran.
    bool pageActive() const { return active_; }
    // The dialog has closed: the page's events and the error wait end.
    void stopPage();
    // The page's fields; changed is emitted when one of them differs.
    void setPage(bool initialised, int progress, QString errorText);
    // The shown error is cleared when the address is usable (an unusable
    // one keeps saying so).
    QString clearedError() const { return openable_ ? QString() : errorText_; }

private:
    QString address_;
    Texts texts_;
    bool openable_ = false;
    bool browserAvailable_ = false;
    bool active_ = true;
    TovraWebViewLoadErrorDelay* delay_ = nullptr;
    bool initialised_ = false;
    int progress_ = 0;
    QString errorText_;
};

} // namespace tovra::pages::brand
