import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// A note with an icon in a tinted box, a title and a muted text below it.
RowLayout {
    id: card

    // A "Material Icons" glyph name.
    property string icon
    property string title
    property string body

    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 36
        implicitHeight: 36
        radius: 11
        color: ShellTheme.atOpacity(ShellTheme.brandTextColor, 0.10)

        Text {
            objectName: "hintIcon"
            anchors.centerIn: parent
            font.family: "Material Icons"
            font.pixelSize: 20
            text: card.icon
            color: ShellTheme.brandTextColor
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3

        Label {
            objectName: "hintTitle"
            Layout.fillWidth: true
            text: card.title
            font.pixelSize: ShellTexts.px(14)
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Label {
            objectName: "hintBody"
            Layout.fillWidth: true
            text: card.body
            font.pixelSize: ShellTexts.px(13)
            color: ShellTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
