import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A checkout panel's head: a tinted icon, the title over a one-line subtitle.
Item {
    id: header

    // A "Material Icons" glyph name and its colour.
    property string iconName
    property color iconColor: ShellTheme.actionTextColor
    property string title
    property string subtitle

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(icon.height, texts.implicitHeight)

    SubtleIconBox {
        id: icon

        anchors.verticalCenter: parent.verticalCenter
        iconName: header.iconName
        accentColor: header.iconColor
    }

    Column {
        id: texts

        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Label {
            objectName: "sectionTitle"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: ShellTexts.px(16)
            font.weight: 800
            color: ShellTheme.onSurface
        }

        Label {
            width: parent.width
            text: header.subtitle
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: ShellTexts.px(12)
            font.weight: 700
            color: ShellTheme.onSurfaceVariant
        }
    }
}
