import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// A notice's title in bold (one line) and its text below, both plain text
// and cut with an ellipsis. Compact, on a short page: smaller type and one
// line of text.
ColumnLayout {
    property string title
    property string message
    property color titleColor: ShellTheme.onSurface
    property int messageLines: 2
    property bool compact: false

    spacing: compact ? 1 : 3
    Label {
        objectName: "homeNoticeTitle"
        Layout.fillWidth: true
        text: parent.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: ShellTexts.px(parent.compact ? 14 : 15)
        font.weight: Font.Bold
        color: parent.titleColor
    }
    Label {
        objectName: "homeNoticeMessage"
        Layout.fillWidth: true
        visible: text !== ""
        text: parent.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: parent.compact ? 1 : parent.messageLines
        font.pixelSize: ShellTexts.px(parent.compact ? 12 : 13)
        color: ShellTheme.onSurfaceVariant
    }
}
