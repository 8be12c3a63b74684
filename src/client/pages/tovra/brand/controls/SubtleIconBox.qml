import QtQuick
import Tovra.Pages.Brand

// A 38 x 38 tinted box holding an icon in the accent colour.
Item {
    id: box

    // A "Material Icons" glyph name.
    property string iconName
    property color accentColor: ShellTheme.brandGreen

    implicitWidth: 38
    implicitHeight: 38

    ShellBox {
        anchors.fill: parent
        radius: 13
        color: ShellTheme.atOpacity(box.accentColor, ShellTheme.dark ? 0.17 : 0.10)
        borderWidth: 1
        borderColor: ShellTheme.atOpacity("white", ShellTheme.dark ? 0.05 : 0.52)
    }

    Text {
        anchors.centerIn: parent
        font.family: "Material Icons"
        font.pixelSize: 22
        text: box.iconName
        color: box.accentColor
    }
}
