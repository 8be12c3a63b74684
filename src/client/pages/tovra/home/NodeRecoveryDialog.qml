import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// Shown from the node row when the account has a plan but no node can be
// listed: it says so and offers one action, updating the node configuration;
// a success closes it. Its texts are shown as written in every language. A
// tap outside it, or its close button, closes it also while the update runs
// (the update then goes on without it).
TovraDialogFrame {
    id: dialog

    required property HomePageModel home
    property alias recovery: recovery

    iconName: "public"
    title: "节点选择"
    maxWidth: 460

    onClosed: recovery.shown = false

    NodeRecoveryModel {
        id: recovery
        home: dialog.home
        onCloseRequested: dialog.finish(true)
    }

    RowLayout {
        width: parent.width
        spacing: 8
        Label {
            objectName: "recoverySubtitle"
            Layout.fillWidth: true
            text: recovery.refreshing ? "正在更新节点，请稍候..." : "当前未获取到可用节点"
            wrapMode: Text.Wrap
            font.pixelSize: ShellFont.px(14)
            color: ShellTheme.onSurfaceVariant
        }
        NodePickerIconButton {
            objectName: "recoveryClose"
            tooltip: "关闭"
            iconName: "close"
            tap: function () { dialog.finish(undefined) }
        }
    }
    Item {
        width: parent.width
        height: 17
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: ShellTheme.lineColor
        }
    }
    Column {
        width: parent.width
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.14)
            KitIcon {
                anchors.centerIn: parent
                name: "public"
                size: 30
                color: ShellTheme.brandGreen
            }
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "节点列表为空，可以重新同步节点配置。"
            font.pixelSize: ShellFont.px(14)
            color: ShellTheme.onSurface
        }
        NoticeButton {
            id: refreshButton
            objectName: "recoveryRefresh"
            width: parent.width
            implicitHeight: 44
            tone: ShellTheme.brandGreen
            iconName: "refresh"
            text: recovery.refreshing ? "正在更新" : "更新节点"
            busy: recovery.refreshing
            tap: function () { recovery.refresh() }
        }
    }
}
