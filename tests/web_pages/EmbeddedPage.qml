// An embedded-browser page as the shell's pages are: a component that
// imports the browser, with the address as its `url`.
import QtQuick
import QtWebEngine

WebEngineView {
    property bool succeeded: false

    onLoadingChanged: loadingInfo => {
        if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
            succeeded = true;
    }
}
