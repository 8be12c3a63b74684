import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A choice on the checkout page: an optional leading icon, a title over an
// optional second line, and a check when selected (an empty circle when not),
// tinted in the accent while selected.
AbstractButton {
    id: tile

    property string title
    // Empty: one line only.
    property string subtitle
    // Empty: no leading icon.
    property string leadingIcon
    property color leadingColor: ShellTheme.outline
    property color accent: "#FF8A00"
    property bool selected: false

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(texts.implicitHeight, lead.visible ? lead.height : 0, 24) + 26
    hoverEnabled: true

    background: Rectangle {
        objectName: "tileFill"
        radius: 18
        color: tile.selected ? ShellTheme.atOpacity(tile.accent, 0.09) : ShellTheme.accountSubtleFill
        border.width: 1
        border.color: tile.selected ? ShellTheme.atOpacity(tile.accent, 0.3)
                                    : ShellTheme.atOpacity(ShellTheme.lineColor, 0.44)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ShellTheme.atOpacity(ShellTheme.onSurface, tile.pressed ? 0.06 : tile.hovered ? 0.03 : 0)
        }
    }

    contentItem: Item {
        SubtleIconBox {
            id: lead

            x: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.leadingIcon.length > 0
            iconName: tile.leadingIcon
            accentColor: tile.leadingColor
        }

        Column {
            id: texts

            anchors.left: lead.visible ? lead.right : parent.left
            anchors.leftMargin: lead.visible ? 12 : 14
            anchors.right: mark.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Label {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(14)
                font.weight: 800
                color: ShellTheme.onSurface
            }

            Label {
                objectName: "tileSubtitle"
                width: parent.width
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(13)
                font.weight: 700
                color: ShellTheme.onSurfaceVariant
            }
        }

        Text {
            id: mark

            objectName: "tileMark"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 22
            text: tile.selected ? "check_circle" : "radio_button_unchecked"
            color: tile.selected ? tile.accent : ShellTheme.onSurfaceVariant
        }
    }
}
