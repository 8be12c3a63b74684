import QtQuick
import QtQuick.Controls

// A compact style for the one button inside: insets 8 left and right and 0
// above and below, the tap target shrunk to the button.
Item {
    id: theme

    default property alias child: holder.data
    readonly property Item button: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: button ? button.implicitWidth : 0
    implicitHeight: button ? button.implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
    }

    onButtonChanged: {
        if (!button)
            return
        button.leftPadding = 8
        button.rightPadding = 8
        button.topPadding = 0
        button.bottomPadding = 0
        button.topInset = 0
        button.bottomInset = 0
        button.anchors.fill = holder
    }
}
