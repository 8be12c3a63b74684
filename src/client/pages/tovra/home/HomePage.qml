import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// The home page: the header with the status line, then a scrolling column of
// the notices, the connect button, the speed and the connection card. What it
// shows comes from its model, which reads the shell's state and the core's
// cells; the requests that belong to the shell leave as signals.
Item {
    id: page

    required property TovraShellState shellState
    // Where what moves every frame is drawn, over a still picture of the
    // page (the frame's stage); none draws it in place.
    property Item stage: null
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
        onChainSettingsChosen: (settings, group) => page.changeChainSettings(settings, group)
        onChainSettingsAsked: (initial, suggestedEntry, group) => page.openChainSettings(initial, suggestedEntry, group)
    }

    // The chosen node's delay, for the node row.
    NodeDelayWatch {
        id: nodeDelay
        home: page.model
        proxyName: home.card.delayNodeName
    }

    // The node picker, over the page while open: it enters over 170 ms and
    // leaves over 120 ms.
    function openNodePicker() {
        if (pickerRoute.active)
            return;
        pickerRoute.active = true;
        leaving.stop();
        entering.restart();
    }
    function closeNodePicker() {
        if (!pickerRoute.active || leaving.running)
            return;
        // Nothing the picker still runs reports once it is on its way out.
        pickerRoute.item.pickerPage.picker.shown = false;
        entering.stop();
        leaving.restart();
    }
    function openNodeRecovery() {
        return Dialogs.showDialog("qrc:/Tovra/Pages/Home/NodeRecoveryDialog.qml", page, { home: home });
    }
    function openChainSettings(initial, suggestedEntry, group) {
        return Dialogs.showDialog("qrc:/Tovra/Pages/Home/ChainSettingsDialog.qml", page, {
            initial: initial,
            suggestedEntry: suggestedEntry,
            group: group,
            home: home,
            saveAction: (settings, forGroup) => page.changeChainSettings(settings, forGroup)
        });
    }
    Component.onDestruction: home.shown = false

    // A short page: lower notices and card, and, shorter still, smaller gaps
    // and speed panel, so that the card keeps its place under the button.
    readonly property bool compact: home.compact(body.height, screenHeight)
    readonly property bool veryCompact: home.veryCompact(body.height, screenHeight)
    readonly property real screenWidth: Screen.width > 0 ? Screen.width : 1280
    readonly property real screenHeight: Screen.height > 0 ? Screen.height : 800
    readonly property real diameter: {
        void home.notices.noticeCount
        void home.card.chainEnabled
        return home.buttonDiameter(body.height, body.width, screenHeight, othersHeight)
    }
    // What the sections besides the button take, with the gaps between
    // them: the button gets the rest, down to its smallest size.
    readonly property real othersHeight: {
        let taken = 0;
        for (const notice of [bannedNotice, expiringNotice, loadingNotice, noPlanNotice, resetSlot])
            if (notice.visible)
                taken += notice.implicitHeight + column.spacing;
        return taken + 2 * column.spacing + meter.implicitHeight + card.implicitHeight;
    }

    // While the picker is open the page under it takes no press, hover or
    // keyboard focus: the picker stands for the whole page.
    readonly property bool pickerOpen: pickerRoute.active && !leaving.running

    PageHeader {
        id: header
        objectName: "homeHeader"
        anchors.top: parent.top
        enabled: !page.pickerOpen
        title: "tovra"
        subtitle: "v" + home.header.appVersion + " · " + ShellTexts.tx(home.header.statusText, home.header.statusEnglish)
        updateLabel: !home.header.hasUpdate ? ""
                     : home.header.updateTag !== "" ? home.header.updateTag : ShellTexts.tx("有更新", "Update")
        updateAction: home.header.hasUpdate ? function () { home.header.openUpdate() } : null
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
        ScrollBar.vertical: ShellScrollBar {}
        enabled: !page.pickerOpen

        ColumnLayout {
            id: column
            width: Math.min(body.width, 760)
            x: (body.width - width) / 2
            spacing: page.veryCompact ? 4 : 10

            AccountBannedNotice {
                id: bannedNotice
                objectName: "bannedNotice"
                compact: page.compact
                Layout.fillWidth: true
                visible: home.notices.banned
            }
            PlanExpiringNotice {
                id: expiringNotice
                objectName: "expiringNotice"
                compact: page.compact
                Layout.fillWidth: true
                visible: home.notices.planExpiring
                daysLeft: home.notices.daysLeft
                renew: function () { page.openStore() }
            }
            AccountLoadingNotice {
                id: loadingNotice
                objectName: "loadingNotice"
                compact: page.compact
                Layout.fillWidth: true
                visible: home.notices.showLoadingNotice
            }
            NoPlanNotice {
                id: noPlanNotice
                objectName: "noPlanNotice"
                compact: page.compact
                Layout.fillWidth: true
                visible: home.notices.showNoPlanNotice
                kind: home.notices.noPlanState
                title: home.notices.noPlanTitle
                message: home.notices.noPlanMessage
                actionText: home.notices.noPlanAction
                act: function () { page.openStore() }
            }
            // The reset slot: the reset notice, else the check-in banner or
            // the space it keeps.
            Item {
                id: resetSlot
                objectName: "resetSlot"
                Layout.fillWidth: true
                visible: home.notices.showResetNotice || home.notices.showCheckInArea
                implicitHeight: home.notices.showResetNotice ? resetNotice.implicitHeight : checkInBanner.implicitHeight
                ResetTrafficNotice {
                    id: resetNotice
                    objectName: "resetNotice"
                    compact: page.compact
                    width: parent.width
                    visible: home.notices.showResetNotice
                    percent: home.notices.usagePercent
                    priceText: home.notices.resetPriceText
                    canCheckIn: home.notices.canCheckIn
                    checkingIn: page.shellState.checkInData?.checkInBusy ?? false
                    checkInMessage: page.shellState.checkInData?.checkInStatus ?? ""
                    checkIn: function () { page.checkIn() }
                    buyResetTraffic: home.notices.hasResetPrice ? function () { page.buyResetTraffic() } : null
                    startNewPeriod: home.notices.canStartNewPeriod ? function () { page.startNewPeriod() } : null
                    dismiss: function () { page.dismissResetNotice() }
                }
                DailyCheckInBanner {
                    id: checkInBanner
                    objectName: "checkInBanner"
                    compact: page.compact
                    width: parent.width
                    visible: !home.notices.showResetNotice
                    enabled: home.notices.canCheckIn
                    opacity: home.notices.canCheckIn ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 180
                            easing.type: Easing.OutQuad
                        }
                    }
                    checkingIn: page.shellState.checkInData?.checkInBusy ?? false
                    checkInMessage: page.shellState.checkInData?.checkInStatus ?? ""
                    checkIn: function () { page.checkIn() }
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
                        // The open picker hides the whole page.
                        covered: pickerRoute.active && pickerRoute.animation >= 1
                        // The picker slides in over the page: the pulse
                        // stays under it.
                        stage: pickerRoute.active ? null : page.stage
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
                    compact: page.veryCompact
                    upload: home.speed.uploadSpeed
                    download: home.speed.downloadSpeed
                }
            }

            TovraFadeSlideIn {
                Layout.fillWidth: true
                Layout.preferredHeight: card.implicitHeight
                delay: 115
                duration: 190
                startOffset: Qt.point(0, 0.035)
                HomeConnectionPanel {
                    id: card
                    objectName: "connectionCard"
                    anchors.fill: parent
                    compact: page.compact
                    nodeTitle: ShellTexts.lx("节点选择")
                    nodeValue: home.card.nodeRowKind === "tx" ? ShellTexts.tx(home.card.nodeRowText, home.card.nodeRowEnglish)
                             : home.card.nodeRowKind === "lx" ? ShellTexts.lx(home.card.nodeRowText) : home.card.nodeRowText
                    nodeAction: home.card.nodeAction === "picker" ? function () { page.openNodePicker() }
                              : home.card.nodeAction === "recovery" ? function () { page.openNodeRecovery() } : null
                    nodeDelayText: home.card.delayNodeName !== "" ? nodeDelay.text : ""
                    nodeDelayTone: nodeDelay.tone
                    mode: home.card.mode
                    modeBusy: home.card.modeChanging
                    tunEnabled: home.card.tunEnabled
                    tunBusy: page.shellState.tun.tunChanging
                    tunTarget: page.shellState.tun.tunTarget
                    chainEnabled: home.card.chainEnabled
                    chainReady: home.card.chainReady
                    chainInEffect: home.card.chainInEffect
                    onModeChosen: mode => home.chooseMode(mode)
                    onTunSwitched: wanted => page.toggleTun(wanted)
                    onChainSwitched: enabled => home.switchChain(enabled)
                    onChainSettingsAsked: home.openChainSettings()
                }
            }
        }
    }

    Loader {
        id: pickerRoute
        objectName: "pickerRoute"
        anchors.fill: parent
        z: 10
        active: false
        property real animation: 0
        // Presses, hover and the wheel over the picker's margins and gaps end
        // here, under the picker's own controls, and never reach the page.
        MouseArea {
            objectName: "pickerBarrier"
            anchors.fill: parent
            z: -1
            enabled: pickerRoute.active
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
        sourceComponent: TovraRouteTransition {
            property alias pickerPage: pickerPageItem
            animation: pickerRoute.animation
            NodePickerPage {
                id: pickerPageItem
                objectName: "nodePicker"
                anchors.fill: parent
                home: page.model
                onCloseRequested: page.closeNodePicker()
            }
        }
        NumberAnimation {
            id: entering
            target: pickerRoute
            property: "animation"
            from: 0
            to: 1
            duration: 170
        }
        SequentialAnimation {
            id: leaving
            NumberAnimation {
                target: pickerRoute
                property: "animation"
                to: 0
                duration: 120
            }
            PropertyAction {
                target: pickerRoute
                property: "active"
                value: false
            }
        }
    }
}
