import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A sub-page's header: a framed back button, the title centred in the room
// left, and the action button or, without one, an empty 48 x 48 place that
// keeps the title centred; a gap of 18 below.
Item {
    id: header

    property string title
    // A function.
    property var backAction: null
    // A RoundIconButton, or null.
    property Item action: null

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(back.height, titleLabel.implicitHeight, actionSlot.height) + 18

    onActionChanged: {
        if (action)
            action.parent = actionSlot;
    }

    RoundIconButton {
        id: back

        objectName: "headerBack"
        framed: true
        iconName: "arrow_back"
        tooltip: ShellTexts.tx("返回", "Back")
        pressAction: header.backAction
    }

    Label {
        id: titleLabel

        objectName: "headerTitle"
        anchors.left: back.right
        anchors.leftMargin: 12
        anchors.right: actionSlot.left
        anchors.rightMargin: 12
        y: (back.height - height) / 2
        horizontalAlignment: Text.AlignHCenter
        text: header.title
        textFormat: Text.PlainText
        color: ShellTheme.onSurface
        font.pixelSize: ShellTexts.px(20)
        font.weight: 700
        font.letterSpacing: 0
        lineHeight: 1.05
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Item {
        id: actionSlot

        objectName: "headerAction"
        anchors.right: parent.right
        y: (back.height - height) / 2
        width: header.action ? header.action.width : 48
        height: header.action ? header.action.height : 48
    }
}
