import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// One choice of a list: the label (heavier when selected), a check mark that
// fades in within 150 ms, a tinted background when selected. The first and
// the last row of a rounded card round their tint's outer corners with the
// card (`cornerRadius`), so that none shows outside it.
ItemDelegate {
    id: choice

    property string label
    property bool selected: false
    property var tapAction: null
    property real cornerRadius: 0
    property bool first: false
    property bool last: false

    width: parent ? parent.width : implicitWidth
    height: 56
    leftPadding: 20
    rightPadding: 16
    onClicked: if (choice.tapAction) choice.tapAction()

    // Rounded at the card's ends only: the square end of the tint runs past
    // the row and is cut off.
    background: Item {
        clip: true
        Rectangle {
            readonly property real above: choice.first ? 0 : choice.cornerRadius
            readonly property real below: choice.last ? 0 : choice.cornerRadius
            y: -above
            width: parent.width
            height: parent.height + above + below
            radius: choice.first || choice.last ? choice.cornerRadius : 0
            color: choice.selected ? ShellTheme.atOpacity(ShellTheme.brandGreen, 0.1) : "transparent"
        }
    }
    contentItem: Item {
        Label {
            anchors.left: parent.left
            anchors.right: check.left
            anchors.verticalCenter: parent.verticalCenter
            text: choice.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: ShellTexts.px(15)
            font.weight: choice.selected ? 700 : 500
            color: ShellTheme.brandTextColor
        }
        Label {
            id: check
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "check"
            font.family: "Material Icons"
            font.pixelSize: 20
            color: ShellTheme.brandGreen
            opacity: choice.selected ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 150
                }
            }
        }
    }
}
