// The one way embedded-browser pages come to be. A page is a component that
// imports QtWebEngine and has a `url` property; creating the first one loads
// the browser engine (its libraries and its helper processes), which a run
// that never opens such a page should not pay for. So the page is created
// only when the loader is first given an address, and from then on it stays
// and follows the address.
import QtQuick

Item {
    id: root

    // The page component.
    property url source
    // The address the page shows; the first non-empty one creates the page.
    property url url
    // The page once created, and the state of its creation (Loader.Status).
    readonly property alias page: loader.item
    readonly property alias status: loader.status

    function createOnFirstUse() {
        if (root.url.toString() !== "")
            loader.active = true;
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        source: root.source
        onLoaded: item.url = Qt.binding(() => root.url)
    }

    onUrlChanged: createOnFirstUse()
    Component.onCompleted: createOnFirstUse()
}
