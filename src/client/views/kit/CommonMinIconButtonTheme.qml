import QtQuick
import QtQuick.Controls
import Tovra.Views

// A compact style for the one icon button inside: insets 4 left and right and
// 0 above and below, the tap target shrunk to the button, the icon 20 scaled
// by the application's text scale.
Item {
    id: theme

    default property alias child: holder.data
    readonly property Item button: holder.children.length > 0 ? holder.children[0] : null
    readonly property real iconSize: Display.ap(20)

    implicitWidth: button ? button.implicitWidth : 0
    implicitHeight: button ? button.implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
    }

    onButtonChanged: {
        if (!button)
            return
        button.leftPadding = 4
        button.rightPadding = 4
        button.topPadding = 0
        button.bottomPadding = 0
        button.topInset = 0
        button.bottomInset = 0
        button.icon.width = Qt.binding(function () { return theme.iconSize })
        button.icon.height = Qt.binding(function () { return theme.iconSize })
        button.anchors.fill = holder
    }
}
