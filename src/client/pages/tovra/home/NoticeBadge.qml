import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// A notice's icon on a tint of its colour; smaller when compact.
Rectangle {
    property string iconName
    property color tone: ShellTheme.brandGreen
    property bool compact: false

    implicitWidth: compact ? 32 : 40
    implicitHeight: implicitWidth
    radius: compact ? 11 : 14
    color: ShellTheme.atOpacity(tone, 0.13)
    KitIcon {
        anchors.centerIn: parent
        name: parent.iconName
        size: parent.compact ? 18 : 22
        color: parent.tone
    }
}
