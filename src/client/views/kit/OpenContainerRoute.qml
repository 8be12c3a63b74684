import QtQuick
import QtQuick.Controls.Material
import Tovra.Views

// The route of an OpenContainer: the moving surface over the navigator's
// pages, and then the open page filling the navigator.
Item {
    id: route

    property Item navigator
    // The container that opened it; null once the container is gone.
    property Item container
    property Component openComponent
    property alias duration: transition.duration
    property var result
    property Item page: null
    readonly property alias transition: transition
    readonly property bool completed: transition.status === OpenContainerTransition.Status.completed
    readonly property color surfaceColor: route.Material.background

    signal finished(var result)

    onFinished: (result) => {
        if (container)
            container.routeClosed(result)
    }

    anchors.fill: parent

    OpenContainerTransition {
        id: transition
        closedColor: route.surfaceColor
        openColor: route.surfaceColor
        onStatusChanged: {
            if (status === OpenContainerTransition.Status.completed)
                route.toggleHideable(true)
            else if (status === OpenContainerTransition.Status.dismissed) {
                route.toggleHideable(false)
                route.finished(route.result)
            }
        }
    }

    Rectangle {
        id: surface
        objectName: "openContainerSurface"
        x: route.completed ? 0 : transition.rect.x
        y: route.completed ? 0 : transition.rect.y
        width: route.completed ? route.width : transition.rect.width
        height: route.completed ? route.height : transition.rect.height
        color: route.completed ? route.surfaceColor : transition.color
        antialiasing: true
        clip: true

        // Input over the moving surface goes nowhere.
        MouseArea {
            anchors.fill: parent
        }

        // The closed view at its own size, scaled to the surface's width,
        // fading out by the closed opacity.
        Item {
            id: closedLayer
            objectName: "openContainerClosedLayer"
            visible: !route.completed
            width: transition.beginRect.width
            height: transition.beginRect.height
            transformOrigin: Item.TopLeft
            scale: transition.beginRect.width > 0 ? surface.width / transition.beginRect.width : 1
            opacity: transition.closedOpacity
        }

        // The page at the navigator's size, fading in by the open opacity.
        Item {
            id: openLayer
            objectName: "openContainerOpenLayer"
            width: transition.endRect.width
            height: transition.endRect.height
            opacity: route.completed ? 1 : transition.openOpacity
        }
    }

    // The rectangles: the navigator's box, and the closed view's box in it.
    // Nothing changes for a part that is gone or no longer attached.
    function takeMeasurements() {
        if (!navigator || !navigator.parent)
            return
        transition.endRect = Qt.rect(0, 0, navigator.width, navigator.height)
        if (!container)
            return
        const box = container.mapToItem(navigator, 0, 0, container.width, container.height)
        transition.beginRect = box
        container.placeholderSize = { width: container.width, height: container.height }
        container.placeClosedView(closedLayer)
    }

    function toggleHideable(hide) {
        if (!container)
            return
        container.placeClosedView(null)
        container.toggleHideable(hide)
    }

    function open() {
        if (openComponent) {
            page = openComponent.createObject(openLayer)
            if (page)
                page.anchors.fill = openLayer
            else
                console.warn("OpenContainer: page not created:", openComponent.errorString())
        }
        takeMeasurements()
        transition.forward()
    }

    function close(value) {
        result = value
        takeMeasurements()
        transition.reverse()
    }

    // Removed without its closing: the closed view goes home at once and is
    // seen again after the next frame.
    Component.onDestruction: {
        if (!container)
            return
        container.placeClosedView(null)
        container.placeholderSize = null
        if (!container.isVisible) {
            const c = container
            Qt.callLater(function () { if (c) c.isVisible = true })
        }
    }
}
