import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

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
            objectName: "settingsRefresh"
            text: ShellTexts.lx("刷新配置")
            enabled: !page.refreshing
            onClicked: page.refresh()
        }
        Button {
            objectName: "changePassword"
            text: ShellTexts.lx("修改密码")
            onClicked: page.changePassword()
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
