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

    // The one check for every address the page would show, whether it
    // navigates (a link, a script, a redirect, a form) or opens a window:
    // the page stays on the web. An address of another scheme (another
    // application's link, mail, a local file, the client's own resources)
    // would be handed to the desktop or show what no payment page should,
    // and a data: address would let the page dress up as another one; in
    // frames inside the page, the page's own data:, blob: and about: parts
    // may load.
    function mayShow(url, mainFrame) {
        // No address (a window the browser would open blank for a script
        // or data address) passes neither.
        const scheme = String(url).split(":", 1)[0].toLowerCase();
        if (["http", "https", "about", "blob"].indexOf(scheme) >= 0)
            return true;
        return !mainFrame && scheme === "data";
    }

    backgroundColor: "transparent"

    // A window the page opens takes the page's place, when its address
    // passes; otherwise nothing opens and the page stays where it was.
    onNewWindowRequested: request => {
        if (view.mayShow(request.requestedUrl, true))
            request.openIn(view);
    }

    onNavigationRequested: request => {
        if (!view.mayShow(request.url, request.isMainFrame))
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
