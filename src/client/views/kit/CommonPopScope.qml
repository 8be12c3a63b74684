import QtQuick
import Tovra.Views

// A back guard for the page it sits on: a back attempt never leaves the page
// by itself; it asks `shouldPop` (given this item, answering a bool or a
// Promise of one) and leaves the page, without a result, only when the
// answer is true and the guard is still there.
//
//   CommonPopScope { shouldPop: (context) => confirmDiscard(); Form {} }
Item {
    id: scope

    readonly property bool isKitPopGuard: true
    property var shouldPop: null
    // Outlives the item, for an answer that comes after it has gone.
    readonly property var guardState: ({ alive: true })

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    // A back attempt (the navigator's maybePop) on this page.
    function attemptPop() {
        if (typeof shouldPop !== "function")
            return
        const navigator = Kit.navigatorOf(scope)
        const state = guardState
        Promise.resolve(shouldPop(scope)).then(function (answer) {
            if (answer === true && state.alive && navigator)
                navigator.pop(undefined)
        })
    }

    Component.onDestruction: guardState.alive = false
}
