import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A row of a settings section: a tinted icon box, a title (one line) and an
// optional subtitle (a second line when one is too short), an optional view
// under them (`detail`), an optional trailing view. A tap calls `tapAction`;
// without one the row is disabled.
AbstractButton {
    id: tile

    // A "Material Icons" glyph name.
    property string iconName
    property color accentColor: ShellTheme.brandGreen
    property string title
    // Empty: none.
    property string subtitle
    property Item trailing: null
    // Under the title and subtitle, 6 below them (a record's chips).
    property Item detail: null
    // A function, or null.
    property var tapAction: null

    enabled: typeof tapAction === "function"
    // A row that does nothing on a tap is no stop of the keys (its trailing
    // control, if any, is).
    focusPolicy: typeof tapAction === "function" ? Qt.StrongFocus : Qt.NoFocus
    // A section's rows span its card; a tile placed elsewhere sets its own.
    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(70, rowContent.implicitHeight + topPadding + bottomPadding)
    leftPadding: 22
    rightPadding: 22
    topPadding: 13
    bottomPadding: 13
    hoverEnabled: enabled

    onClicked: {
        if (typeof tapAction === "function")
            tapAction();
    }

    onTrailingChanged: {
        if (trailing)
            trailing.parent = trailingSlot;
    }
    onDetailChanged: {
        if (detail)
            detail.parent = detailSlot;
    }

    background: Rectangle {
        radius: 22
        color: tile.pressed ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.08)
                            : tile.hovered ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.04) : "transparent"
    }

    contentItem: Item {
        id: rowContent

        implicitHeight: Math.max(iconBox.implicitHeight, texts.implicitHeight, trailingSlot.implicitHeight)

        SubtleIconBox {
            id: iconBox

            anchors.verticalCenter: parent.verticalCenter
            iconName: tile.iconName
            accentColor: tile.accentColor
        }

        Column {
            id: texts

            anchors.left: iconBox.right
            anchors.leftMargin: 16
            anchors.right: trailingSlot.left
            anchors.rightMargin: tile.trailing ? 16 : 0
            anchors.verticalCenter: parent.verticalCenter

            Label {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                color: ShellTheme.onSurface
                font.pixelSize: ShellTexts.px(16) // 15.5: pixel sizes are whole
                font.weight: 600
                lineHeight: 1.1
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Item {
                width: 1
                height: 5
                visible: tile.subtitle.length > 0
            }

            Label {
                objectName: "tileSubtitle"
                visible: tile.subtitle.length > 0
                width: parent.width
                text: tile.subtitle
                textFormat: Text.PlainText
                color: ShellTheme.onSurfaceVariant
                font.pixelSize: ShellTexts.px(13) // 12.5: pixel sizes are whole
                font.weight: 500
                lineHeight: 1.15
                // A second line rather than a cut: a subtitle explains the
                // row, and a translation may be twice as long.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Item {
                width: 1
                height: 6
                visible: tile.detail !== null
            }

            Item {
                id: detailSlot

                objectName: "tileDetail"
                visible: tile.detail !== null
                width: parent.width
                height: tile.detail ? tile.detail.height : 0
            }
        }

        Item {
            id: trailingSlot

            objectName: "tileTrailing"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: tile.trailing ? tile.trailing.width : 0
            height: tile.trailing ? tile.trailing.height : 0
            implicitHeight: height
        }
    }
}
