import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A notice's body: its title (when not blank) and its lines as dividers,
// headings, marker lines and text, as NoticeContent lays them out.
Column {
    id: body

    property string title
    // The notice's content as plain text (lines separated by line feeds).
    property string content
    readonly property var layout: NoticeContent.bodyLayout(title, content)

    width: parent ? parent.width : implicitWidth

    Label {
        objectName: "noticeTitle"
        visible: body.layout.title.length > 0
        width: body.width
        text: body.layout.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ShellTheme.onSurface
        font.pixelSize: ShellTexts.px(22)
        font.weight: 700
        lineHeight: 1.22
    }

    Item {
        objectName: "noticeTitleGap"
        width: 1
        height: body.layout.titleGap
        visible: height > 0
    }

    Repeater {
        model: body.layout.rows

        delegate: Item {
            id: entry

            required property var modelData
            readonly property bool divider: modelData.kind === "divider"

            objectName: divider ? "noticeDivider" : "noticeRow"
            width: body.width
            height: modelData.gapAbove + (divider ? 1 : line.implicitHeight) + modelData.gapBelow

            Rectangle {
                visible: entry.divider
                y: entry.modelData.gapAbove
                width: parent.width
                height: 1
                color: ShellTheme.lineColor
            }

            NoticeLine {
                id: line

                visible: !entry.divider
                y: entry.modelData.gapAbove
                width: parent.width
                row: entry.modelData
            }
        }
    }
}
