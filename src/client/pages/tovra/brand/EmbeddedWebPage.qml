// A dialog's page in the embedded browser: a transparent view that opens
// pop-ups in itself, goes nowhere but web addresses, reports its loading and
// its addresses to the dialog's EmbeddedPageState, and loads again when the
// state asks.
import QtQuick
import QtWebEngine

WebEngineView {
    id: view

    // The EmbeddedPageState of the dialog.
    property var pageState: null

    backgroundColor: "transparent"

    onNewWindowRequested: request => request.openIn(view)

    // The page stays on the web: an address of another scheme (another
    // application's link, a local file) would be handed to the desktop to
    // open, so it is refused and the page stays where it was.
    onNavigationRequested: request => {
        const scheme = String(request.url).split(":", 1)[0].toLowerCase();
        if (["http", "https", "about", "blob", "data"].indexOf(scheme) < 0)
            request.reject();
    }

    onUrlChanged: {
        if (view.pageState)
            view.pageState.addressChanged(view.url.toString());
    }

    onLoadingChanged: info => {
        if (!view.pageState)
            return;
        switch (info.status) {
        case WebEngineView.LoadStartedStatus:
            view.pageState.loadingStarted();
            break;
        case WebEngineView.LoadSucceededStatus:
            view.pageState.loadingCompleted();
            break;
        case WebEngineView.LoadFailedStatus:
            view.pageState.loadFailed(info.errorDomain, info.errorCode);
            break;
        default:
            view.pageState.loadingStopped();
            break;
        }
    }

    Connections {
        target: view.pageState
        function onReloadRequested() { view.reload(); }
    }
}
