import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand

// One action of a rule row: its glyph drawn as a tool button draws it, at a
// tool button's size, and a tap on it. The tool button itself, with its hover,
// press and focus feedback, is made only while `live` (the pointer is over the
// row) or while the keyboard is on the action: a long list scrolls many rows
// by, and most are never pointed at.
Item {
    id: rowAction

    property string glyph
    property string tip
    property bool live: false
    // The style's foreground and touch size, looked up once by the row for
    // both its actions.
    property color ink
    property real touchTarget
    signal activated()
    readonly property bool focused: activeFocus || (button.item !== null && button.item.activeFocus)

    // In the tab order as the tool button is; the focus passes on to it.
    activeFocusOnTab: true
    implicitWidth: Math.max(touchTarget, glyphText.implicitWidth + 12)
    implicitHeight: Math.max(touchTarget, glyphText.implicitHeight + 12)
    ToolTip.visible: button.item ? button.item.hovered : false
    ToolTip.text: tip

    Text {
        id: glyphText
        anchors.centerIn: parent
        visible: !button.item
        font.family: "Material Icons"
        font.pixelSize: 20
        // A tool button's weight.
        font.weight: Font.Medium
        text: rowAction.glyph
        color: rowAction.ink
    }
    MouseArea {
        anchors.fill: parent
        onClicked: rowAction.activated()
    }
    Loader {
        id: button
        anchors.fill: parent
        active: rowAction.live || rowAction.focused
        // The focus moves on once the move that brought it here is over.
        onLoaded: Qt.callLater(() => {
            // The row may have gone meanwhile.
            const made = button ? button.item : null;
            if (made && rowAction && rowAction.activeFocus)
                made.forceActiveFocus(Qt.TabFocusReason);
        })
        sourceComponent: ToolButton {
            id: tool

            font.family: "Material Icons"
            font.capitalization: Font.MixedCase
            font.pixelSize: 20
            text: rowAction.glyph
            onClicked: rowAction.activated()
        }
    }
}
