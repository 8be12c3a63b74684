import QtQuick
import QtQuick.Controls
import Tovra.Views

// A navigator of the kit: pages on a stack, and modal routes (sheets, the
// open container's surface) over the pages. Whoever pushes a page or a route
// is answered once it is popped, with the value it was popped with
// (undefined when it was dismissed). pop() pops the top route, or else the
// top page; maybePop() is a back attempt, which a page's back guard
// (CommonPopScope) may turn down.
//
//   KitNavigator { id: nav; initialItem: Home {} }
//   nav.push(detailPage, {}, function (result) { ... })
Item {
    id: navigator

    readonly property bool isKitNavigator: true
    property alias initialItem: stack.initialItem
    readonly property alias pageStack: stack
    // The open modal routes, the last on top, and the pushed pages' answers.
    property var routes: []
    property var pageAnswers: []
    readonly property int depth: stack.depth + routes.length
    readonly property bool canPop: depth > 1
    // Pages are pushed with a shared-axis slide in the mobile view and a
    // 200 ms fade otherwise; read when a page is pushed.
    property bool mobileTransition: false

    signal routeRemoved(Item route)

    StackView {
        id: stack
        objectName: "kitPageStack"
        anchors.fill: parent

        pushEnter: navigator.mobileTransition ? slideInTransition : fadeInTransition
        pushExit: navigator.mobileTransition ? slideOutTransition : fadeOutTransition
        popEnter: navigator.mobileTransition ? slideBackInTransition : fadeInTransition
        popExit: navigator.mobileTransition ? slideBackOutTransition : fadeOutTransition
    }

    Transition {
        id: fadeInTransition
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    Transition {
        id: fadeOutTransition
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }
    Transition {
        id: slideInTransition
        ParallelAnimation {
            NumberAnimation { property: "x"; from: 0.3 * navigator.width; to: 0; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
        }
    }
    Transition {
        id: slideOutTransition
        ParallelAnimation {
            NumberAnimation { property: "x"; from: 0; to: -0.3 * navigator.width; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 }
        }
    }
    Transition {
        id: slideBackInTransition
        ParallelAnimation {
            NumberAnimation { property: "x"; from: -0.3 * navigator.width; to: 0; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
        }
    }
    Transition {
        id: slideBackOutTransition
        ParallelAnimation {
            NumberAnimation { property: "x"; from: 0; to: 0.3 * navigator.width; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 }
        }
    }

    Component {
        id: sideSheetRoute
        ModalSideSheetRoute {}
    }
    Component {
        id: bottomSheetRoute
        ModalBottomSheetRoute {}
    }
    Component {
        id: openContainerRoute
        OpenContainerRoute {}
    }
    Component {
        id: pageWrapper
        SheetProvider {
            type: Enums.SheetType.page
        }
    }

    Item {
        id: routeLayer
        objectName: "kitRouteLayer"
        anchors.fill: parent
    }

    // Pushes a page (a Component, an Item or a URL) as a full page.
    function push(page, properties, onResult) {
        mobileTransition = Kit.isMobileView()
        const item = stack.push(page, properties || {})
        if (item)
            pageAnswers.push({ item: item, onResult: onResult })
        return item
    }

    // Shows a modal route over the pages. The route is an Item with a
    // property `navigator`, functions open() and close(result), and a signal
    // finished(var result) once it has closed.
    function pushRoute(component, properties, onResult) {
        const props = Object.assign({ navigator: navigator }, properties || {})
        const route = component.createObject(routeLayer, props)
        if (!route) {
            console.warn("KitNavigator: route not created:", component.errorString())
            return null
        }
        routes = routes.concat([route])
        let answered = false
        route.finished.connect(function (result) {
            if (answered)
                return
            answered = true
            navigator.forget(route)
            if (onResult)
                onResult(result)
            route.destroy()
        })
        route.open()
        return route
    }

    // Takes the route away at once, without its closing; its pusher is
    // answered with undefined.
    function removeRoute(route) {
        if (routes.indexOf(route) < 0)
            return false
        routeRemoved(route)
        route.finished(undefined)
        return true
    }

    function forget(route) {
        routes = routes.filter(function (r) { return r !== route })
    }

    // The presentations Kit.showSheet and Kit.showExtend choose from; each
    // wraps the content in a SheetProvider of its kind.
    function presentSideSheet(content, maximumWidth, blur, onResult) {
        return pushRoute(sideSheetRoute, { content: content, maximumWidth: maximumWidth, blur: blur }, onResult)
    }
    function presentBottomSheet(content, onResult) {
        return pushRoute(bottomSheetRoute, { content: content }, onResult)
    }
    // The surface of an OpenContainer. Made here, so that it outlives the
    // container (a row may go while its page is open).
    function presentOpenContainer(properties) {
        return pushRoute(openContainerRoute, properties, null)
    }
    function presentPage(content, onResult) {
        // The stack owns the page (it made it) and drops it once popped.
        const page = push(pageWrapper, {}, onResult)
        if (!page)
            return null
        const view = content.createObject(page)
        if (!view) {
            console.warn("KitNavigator: page not created:", content.errorString())
            return page
        }
        view.anchors.fill = page
        return page
    }

    function pop(result) {
        if (routes.length > 0) {
            const route = routes[routes.length - 1]
            // Out of the list at once: a second pop pops what lies below.
            forget(route)
            route.close(result)
            return true
        }
        if (stack.depth <= 1)
            return false
        mobileTransition = Kit.isMobileView()
        const item = stack.currentItem
        stack.pop()
        const index = pageAnswers.findIndex(function (e) { return e.item === item })
        if (index >= 0) {
            const entry = pageAnswers[index]
            pageAnswers.splice(index, 1)
            if (entry.onResult)
                entry.onResult(result)
        }
        return true
    }

    function maybePop(result) {
        if (routes.length === 0 && stack.depth > 1) {
            const guard = Kit.popGuardIn(stack.currentItem)
            if (guard) {
                guard.attemptPop()
                return true
            }
        }
        return pop(result)
    }

    // Whether the item sits on a page with one below it, or in a route.
    function impliesBack(item) {
        for (let at = item; at; at = at.parent) {
            if (at.parent === routeLayer)
                return true
            for (let i = 0; i < stack.depth; ++i)
                if (stack.get(i, StackView.DontLoad) === at)
                    return i > 0
        }
        return false
    }
}
