import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// One line of a notice, from a row of NoticeContent.bodyLayout: a marker
// line (its icon in its colour, then the text), a heading (a line in 【】) or
// plain text. The text is always shown as plain text.
Item {
    id: line

    // {kind, text, markerColor, markerIcon}
    property var row: ({ kind: "text", text: "" })
    readonly property bool marked: row.kind === "marker"

    implicitWidth: parent ? parent.width : 200
    implicitHeight: marked ? Math.max(18, markedText.implicitHeight) + 6 : plainText.implicitHeight

    Text {
        id: markerIcon

        objectName: "noticeMarkerIcon"
        visible: line.marked
        x: 2
        y: 3
        width: 18
        height: 18
        font.family: "Material Icons"
        font.pixelSize: 18
        text: line.marked ? line.row.markerIcon : ""
        color: line.marked ? line.row.markerColor : "transparent"
    }

    Label {
        id: markedText

        objectName: "noticeMarkerText"
        visible: line.marked
        x: 2 + 18 + 10
        y: 3
        width: Math.max(0, line.width - x - 2)
        text: line.marked ? line.row.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(14)
        font.weight: 500
        lineHeight: 1.42
        color: ShellTheme.atOpacity(ShellTheme.onSurface, 0.9)
    }

    Label {
        id: plainText

        readonly property bool heading: line.row.kind === "heading"

        objectName: "noticeText"
        visible: !line.marked
        width: line.width
        text: line.marked ? "" : line.row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(14)
        font.weight: heading ? 700 : 500
        font.letterSpacing: 0
        lineHeight: 1.48
        color: ShellTheme.atOpacity(ShellTheme.onSurface, heading ? 0.88 : 0.78)
    }
}
