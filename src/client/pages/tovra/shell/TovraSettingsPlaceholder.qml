import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages

// Stands in for the settings page until it is built.
Item {
    id: page

    property var clientConfig: ({})
    property bool refreshing: false

    signal refresh
    signal changePassword
    signal signOut

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        TovraPageTitle {
            text: ShellTexts.lx("设置")
        }
        Button {
            objectName: "signOut"
            text: ShellTexts.lx("退出登录")
            onClicked: page.signOut()
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
