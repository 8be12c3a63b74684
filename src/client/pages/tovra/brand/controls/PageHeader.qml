import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A page's title with an optional subtitle and, beside the subtitle only,
// an update badge; the action button at the end; a gap of 18 below.
Item {
    id: header

    property string title
    // Empty: none.
    property string subtitle
    // Empty: no badge.
    property string updateLabel
    // A function, or null.
    property var updateAction: null
    // A RoundIconButton (or any item), placed at the end of the row.
    property Item action: null

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(texts.implicitHeight, actionSlot.height) + 18

    onActionChanged: {
        if (action)
            action.parent = actionSlot;
    }

    Column {
        id: texts

        anchors.left: parent.left
        anchors.right: actionSlot.left

        Label {
            objectName: "headerTitle"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            color: ShellTheme.onSurface
            font.pixelSize: ShellTexts.px(22)
            font.weight: 700
            font.letterSpacing: 0
            lineHeight: 1.05
            elide: Text.ElideRight
        }

        Item {
            width: 1
            height: 5
            visible: header.subtitle.length > 0
        }

        Row {
            objectName: "headerSubtitleRow"
            visible: header.subtitle.length > 0
            width: parent.width
            spacing: 8

            Label {
                objectName: "headerSubtitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                text: header.subtitle
                textFormat: Text.PlainText
                color: ShellTheme.onSurfaceVariant
                font.pixelSize: ShellTexts.px(14)
                font.weight: 600
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            UpdateBadge {
                id: badge

                objectName: "headerBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: header.updateLabel.length > 0
                label: header.updateLabel
                tapAction: header.updateAction
            }
        }
    }

    Item {
        id: actionSlot

        objectName: "headerAction"
        anchors.right: parent.right
        y: Math.max(0, (texts.implicitHeight - height) / 2)
        width: header.action ? header.action.width : 0
        height: header.action ? header.action.height : 0
    }
}
