import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// A notice's icon on a tint of its colour.
Rectangle {
    property string iconName
    property color tone: ShellTheme.brandGreen

    implicitWidth: 40
    implicitHeight: 40
    radius: 14
    color: ShellTheme.atOpacity(tone, 0.13)
    KitIcon {
        anchors.centerIn: parent
        name: parent.iconName
        size: 22
        color: parent.tone
    }
}
