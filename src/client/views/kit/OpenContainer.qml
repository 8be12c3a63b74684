import QtQuick
import Tovra.Views

// A closed view (a list row, say) that opens a page by growing a surface from
// its own rectangle to the whole navigator while the page fades in over it.
// Closing runs the surface back into the row, and `closed` hands over the
// page's result once the page is gone (undefined when it went without one).
// During the movement the row itself rides in the surface and an empty box
// of its size keeps its place; while the page is open the row stays in its
// place unseen (its state kept, taking no input).
//
//   OpenContainer {
//       id: row
//       openComponent: Component { DetailPage { onDone: (v) => row.closeContainer(v) } }
//       onClosed: (result) => console.log(result)
//       RowContent {}
//   }
Item {
    id: container

    property Component openComponent
    // A tap anywhere on the closed view opens it.
    property bool tappable: true
    property int transitionDuration: 300
    // Open on the outermost navigator instead of the nearest.
    property bool useRootNavigator: false

    // The closed view's place: an empty box of this size ({width, height})
    // while the surface holds the view, else none; and whether it is seen.
    property var placeholderSize: null
    property bool isVisible: true
    // The open route while there is one.
    property Item route: null
    readonly property Item closedView: closedHolder.children.length > 0 ? closedHolder.children[0] : movedView
    property Item movedView: null

    default property alias closedContent: closedHolder.data

    signal closed(var result)

    implicitWidth: placeholderSize ? placeholderSize.width : (closedView ? closedView.implicitWidth : 0)
    implicitHeight: placeholderSize ? placeholderSize.height : (closedView ? closedView.implicitHeight : 0)

    Item {
        id: hideable
        objectName: "openContainerHideable"
        anchors.fill: parent
        // Unseen, it keeps its size and place, takes no input and no focus.
        opacity: container.isVisible ? 1 : 0
        enabled: container.isVisible && container.placeholderSize === null

        Item {
            id: closedHolder
            anchors.fill: parent
            clip: true
        }

        TapHandler {
            enabled: container.tappable
            onTapped: container.openContainer()
        }
    }

    // Pushes the route on the navigator; a second call while one is open
    // does nothing (the closed view shown in the surface opens nothing).
    function openContainer() {
        if (route)
            return
        const navigator = Kit.navigatorOf(container, useRootNavigator)
        if (!navigator) {
            console.warn("OpenContainer: no navigator above")
            return
        }
        route = navigator.presentOpenContainer({ container: container, openComponent: openComponent, duration: transitionDuration })
    }

    // Called by the route once the page is gone.
    function routeClosed(result) {
        route = null
        closed(result)
    }

    // Closes the open page with the value as its result.
    function closeContainer(returnValue) {
        if (!route)
            return
        const navigator = route.navigator
        const routes = navigator ? navigator.routes : []
        if (routes.length > 0 && routes[routes.length - 1] === route)
            navigator.pop(returnValue)
        else {
            if (navigator)
                navigator.forget(route)
            route.close(returnValue)
        }
    }

    // Moves the closed view into the surface's layer, or back home when the
    // layer is null.
    function placeClosedView(layer) {
        const view = closedView
        if (!view)
            return
        view.anchors.fill = undefined
        if (layer) {
            movedView = view
            view.parent = layer
            view.anchors.fill = layer
        } else {
            view.parent = closedHolder
            view.anchors.fill = closedHolder
            movedView = null
        }
    }

    function toggleHideable(hide) {
        placeholderSize = null
        isVisible = !hide
    }

    Component.onCompleted: {
        if (closedView)
            closedView.anchors.fill = closedHolder
    }
}
