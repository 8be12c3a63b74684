import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A hint: an icon in the accent colour and a bold text on the inner glass
// colour, bordered in the accent.
Item {
    id: strip

    // A "Material Icons" glyph name.
    property string iconName
    property string text
    property color accentColor: ShellTheme.brandGreen

    implicitWidth: 320
    implicitHeight: Math.max(19, label.implicitHeight) + 24

    ShellBox {
        anchors.fill: parent
        anchors.margins: -margin
        radius: 16
        color: ShellTheme.innerGlassColor
        borderWidth: 1
        borderColor: ShellTheme.atOpacity(strip.accentColor, ShellTheme.dark ? 0.16 : 0.13)
        shadows: ShellTheme.microShadow
    }

    Text {
        id: glyph

        x: 14
        anchors.verticalCenter: parent.verticalCenter
        font.family: "Material Icons"
        font.pixelSize: 19
        text: strip.iconName
        color: strip.accentColor
    }

    Label {
        id: label

        objectName: "stripText"
        font.pixelSize: ShellTexts.px(14)
        x: 14 + 19 + 10
        width: Math.max(0, strip.width - x - 14)
        anchors.verticalCenter: parent.verticalCenter
        text: strip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.weight: 700
        color: ShellTheme.onSurface
    }
}
