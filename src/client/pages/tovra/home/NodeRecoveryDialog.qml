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
// (the update then goes on without it). It lies on the bare glass surface,
// without the frame's badge: its header is the title with a line under it.
TovraModalDialog {
    id: dialog

    required property HomePageModel home
    property alias recovery: recovery

    width: Math.min(460, Math.max(0, viewWidth - 2 * margins))
    height: Math.min(surface.implicitHeight, Math.max(0, viewHeight - 2 * margins))
    // Closer to the edges of a narrow window.
    margins: viewWidth < 640 ? 12 : 24

    onClosed: recovery.shown = false

    NodeRecoveryModel {
        id: recovery
        home: dialog.home
        onCloseRequested: dialog.finish(true)
    }

    contentItem: TovraLiquidDialogSurface {
        id: surface

        objectName: "recoverySurface"
        radius: 26
        leftPadding: 22
        topPadding: 20
        rightPadding: 22
        bottomPadding: 22
        backdrop: dialog.backdrop

        Column {
            width: parent.width
            spacing: 0

            RowLayout {
                objectName: "recoveryHeader"
                width: parent.width
                spacing: 8
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "recoveryTitle"
                        width: parent.width
                        text: "节点选择"
                        elide: Text.ElideRight
                        font.pixelSize: ShellTexts.px(20)
                        font.weight: 800
                        color: ShellTheme.onSurface
                    }
                    Label {
                        objectName: "recoverySubtitle"
                        width: parent.width
                        text: recovery.refreshing ? "正在更新节点，请稍候..." : "当前未获取到可用节点"
                        wrapMode: Text.Wrap
                        font.pixelSize: ShellTexts.px(13)
                        color: ShellTheme.onSurfaceVariant
                    }
                }
                NodePickerIconButton {
                    objectName: "recoveryClose"
                    Layout.alignment: Qt.AlignTop
                    tooltip: "关闭"
                    iconName: "close"
                    tap: function () { dialog.finish(undefined) }
                }
            }
            Item {
                width: parent.width
                height: 29
                Rectangle {
                    objectName: "recoveryLine"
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
                    font.pixelSize: ShellTexts.px(14)
                    color: ShellTheme.onSurface
                }
                Item {
                    width: 1
                    height: 4
                }
                ShellButton {
                    objectName: "recoveryRefresh"
                    width: parent.width
                    implicitHeight: 46
                    iconName: "refresh"
                    iconTurning: recovery.refreshing
                    turnDuration: 900
                    enabled: !recovery.refreshing
                    text: recovery.refreshing ? "正在更新" : "更新节点"
                    onClicked: recovery.refresh()
                }
            }
        }
    }
}
