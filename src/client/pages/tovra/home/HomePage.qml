import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The home page: the header with the status line, then a scrolling column of
// the notices, the connect button, the speed and the connection card. What it
// shows comes from its model, which reads the shell's state and the core's
// cells; the requests that belong to the shell leave as signals.
Item {
    id: page

    required property TovraShellState shellState
    readonly property HomePageModel model: home

    signal changeChainSettings(var settings, var group)
    signal buyResetTraffic
    signal startNewPeriod
    signal dismissResetNotice
    signal checkIn
    signal toggleTun(bool wanted)
    signal showAnnouncement
    signal openStore

    HomePageModel {
        id: home
        shell: page.shellState
    }
    Component.onDestruction: home.shown = false

    readonly property real screenWidth: Screen.width > 0 ? Screen.width : 1280
    readonly property real screenHeight: Screen.height > 0 ? Screen.height : 800
    readonly property real diameter: {
        void home.noticeCount
        void home.chainEnabled
        return home.buttonDiameter(body.height, body.width, screenHeight)
    }

    PageHeader {
        id: header
        objectName: "homeHeader"
        anchors.top: parent.top
        title: "tovra"
        subtitle: "v" + home.appVersion + " · " + ShellTexts.tx(home.statusText, home.statusEnglish)
        updateLabel: home.hasUpdate ? (home.updateTag !== "" ? home.updateTag : ShellTexts.tx("有更新", "Update")) : ""
        updateAction: home.hasUpdate ? function () { home.openUpdate() } : null
        action: RoundIconButton {
            objectName: "announcements"
            tooltip: ShellTexts.tx("公告", "Announcement")
            iconName: "campaign"
            iconColor: ShellTheme.actionBlue
            pressAction: function () { page.showAnnouncement() }
        }
    }

    Flickable {
        id: body
        objectName: "homeBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(body.width, 760)
            x: (body.width - width) / 2
            spacing: 10

            HomeNoticePlaceholder {
                objectName: "bannedNotice"
                Layout.fillWidth: true
                visible: home.banned
                kind: "banned"
                text: ShellTexts.tx("账号已被封禁", "Account suspended")
            }
            HomeNoticePlaceholder {
                objectName: "expiringNotice"
                Layout.fillWidth: true
                visible: home.planExpiring
                kind: "expiring"
                text: String(home.daysLeft)
                actionLabel: ShellTexts.lx("续费")
                actionName: "renew"
                action: function () { page.openStore() }
            }
            HomeNoticePlaceholder {
                objectName: "loadingNotice"
                Layout.fillWidth: true
                visible: home.showLoadingNotice
                kind: "loading"
                text: ShellTexts.tx("正在加载账号信息", "Loading account")
            }
            HomeNoticePlaceholder {
                objectName: "noPlanNotice"
                Layout.fillWidth: true
                visible: home.showNoPlanNotice
                kind: "noPlan"
                text: ShellTexts.tx("请先购买套餐", "Buy a plan first")
                actionLabel: ShellTexts.lx("商城")
                actionName: "openStore"
                action: function () { page.openStore() }
            }
            // The reset slot: the reset notice, else the check-in banner or
            // the space it keeps.
            Item {
                objectName: "resetSlot"
                Layout.fillWidth: true
                visible: home.showResetNotice || home.showCheckInArea
                implicitHeight: 48
                HomeNoticePlaceholder {
                    objectName: "resetNotice"
                    anchors.fill: parent
                    visible: home.showResetNotice
                    kind: "reset"
                    text: Math.round(home.usageRatio * 100) + "%"
                    actionLabel: ShellTexts.lx("关闭")
                    actionName: "dismissReset"
                    action: function () { page.dismissResetNotice() }
                }
                HomeNoticePlaceholder {
                    objectName: "checkInBanner"
                    anchors.fill: parent
                    visible: !home.showResetNotice
                    opacity: home.canCheckIn ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 180
                            easing.type: Easing.OutQuad
                        }
                    }
                    kind: "checkIn"
                    text: page.shellState.checkInStatus ?? ""
                    actionLabel: ShellTexts.lx("签到")
                    actionName: "checkIn"
                    action: home.canCheckIn && !page.shellState.checkInBusy ? function () { page.checkIn() } : null
                }
            }

            TovraFadeSlideIn {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.diameter
                Layout.preferredHeight: page.diameter
                delay: 50
                duration: 190
                startOffset: Qt.point(0, 0.035)
                TovraTapScale {
                    anchors.fill: parent
                    ConnectButton {
                        objectName: "connectButton"
                        anchors.fill: parent
                        size: page.diameter
                        connected: home.connected
                        hasPlan: home.active
                        busy: home.connectBusy
                        onTapped: home.tapConnect()
                    }
                }
            }

            TovraFadeSlideIn {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: meter.implicitWidth
                Layout.preferredHeight: meter.implicitHeight
                delay: 80
                duration: 190
                startOffset: Qt.point(0, 0.035)
                SpeedMeter {
                    id: meter
                    objectName: "speedMeter"
                    anchors.fill: parent
                    screenWidth: page.screenWidth
                    upload: home.uploadSpeed
                    download: home.downloadSpeed
                }
            }

            TovraFadeSlideIn {
                Layout.fillWidth: true
                Layout.preferredHeight: card.implicitHeight
                delay: 115
                duration: 190
                startOffset: Qt.point(0, 0.035)
                HomeConnectionPanelPlaceholder {
                    id: card
                    objectName: "connectionCard"
                    anchors.fill: parent
                    compact: home.compact(body.height, page.screenHeight)
                    nodeTitle: ShellTexts.lx("节点选择")
                    nodeValue: home.nodeRowKind === "tx" ? ShellTexts.tx(home.nodeRowText, home.nodeRowEnglish)
                             : home.nodeRowKind === "lx" ? ShellTexts.lx(home.nodeRowText) : home.nodeRowText
                    mode: home.mode
                    tunEnabled: home.tunEnabled
                    tunBusy: page.shellState.tunChanging
                    tunTarget: page.shellState.tunTarget
                    chainEnabled: home.chainEnabled
                    chainReady: home.chainReady
                    onTunSwitched: wanted => page.toggleTun(wanted)
                }
            }
        }
    }
}
