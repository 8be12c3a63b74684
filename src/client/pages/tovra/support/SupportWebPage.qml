// The support chat's page in the embedded browser: a transparent view that
// opens pop-ups in itself and reports its loading to the dialog's state.
import QtQuick
import QtWebEngine

WebEngineView {
    id: view

    // The SupportWebDialogState of the dialog.
    property var chat: null

    backgroundColor: "transparent"

    onNewWindowRequested: request => request.openIn(view)

    onLoadingChanged: info => {
        if (!view.chat)
            return;
        switch (info.status) {
        case WebEngineView.LoadStartedStatus:
            view.chat.loadingStarted();
            break;
        case WebEngineView.LoadSucceededStatus:
            view.chat.loadingCompleted();
            break;
        case WebEngineView.LoadFailedStatus:
            view.chat.loadFailed(info.errorDomain, info.errorCode);
            break;
        default:
            view.chat.loadingStopped();
            break;
        }
    }
}
