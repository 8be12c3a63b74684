import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// The home page's control card: the node row, the outbound mode, the TUN and
// chained-proxy tiles and, while the chain is on, the chain settings row. It
// shows what the page hands it and runs the callbacks it is given; it holds
// no state of its own.
Rectangle {
    id: card

    property bool compact: false
    property string nodeTitle
    property string nodeValue
    // A function, or null: the row is inert.
    property var nodeAction: null
    // The chosen node's delay pill; no pill with an empty text.
    property string nodeDelayText
    property string nodeDelayTone: "neutral"
    // "rule", "global" or "direct".
    property string mode: "rule"
    // A mode change runs: the options take no tap.
    property bool modeBusy: false
    property bool tunEnabled: false
    property bool tunBusy: false
    property bool tunTarget: false
    property bool chainEnabled: false
    property bool chainReady: false
    // Ready, and the configuration the core took holds the chain.
    property bool chainInEffect: false
    signal modeChosen(string mode)
    signal tunSwitched(bool wanted)
    signal chainSwitched(bool enabled)
    signal chainSettingsAsked

    // The card is 154 high (168 when not compact): the home page keeps that
    // much room for it under the button; the chain settings row adds one
    // row and its divider.
    readonly property real rowHeight: compact ? 44 : 48
    readonly property real tileHeight: compact ? 48 : 50
    readonly property real gap: compact ? 6 : 8

    implicitHeight: column.implicitHeight + 2 * gap
    radius: 22
    color: ShellTheme.panelColor
    border.width: 1
    border.color: ShellTheme.lineColor

    // A rounded box tinted with the accent colour, holding the icon.
    component HomeTileIcon: Rectangle {
        property string iconName
        property color accentColor
        property real boxSize: 34

        implicitWidth: boxSize
        implicitHeight: boxSize
        radius: boxSize * 0.32
        color: ShellTheme.atOpacity(accentColor, 0.12)
        KitIcon {
            anchors.centerIn: parent
            name: parent.iconName
            size: parent.boxSize * 0.55
            color: parent.accentColor
        }
    }

    // A thin hairline between rows.
    component HomeControlDivider: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        implicitHeight: 1
        color: ShellTheme.lineColor
    }

    // A tappable row: tinted icon, title, the value at the right in the
    // brand colour (cross-fading when it changes) and a chevron; inert
    // without an action.
    component HomeNodeRow: ItemDelegate {
        id: row

        property string iconName
        property color accentColor
        property string title
        property string value
        property var rowAction: null
        property color valueColor: ShellTheme.brandTextColor
        property string delayText
        property string delayTone: "neutral"

        Layout.fillWidth: true
        implicitHeight: card.rowHeight
        enabled: typeof rowAction === "function"
        leftPadding: 14
        rightPadding: 10
        background: Rectangle {
            radius: 16
            color: row.down ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.06) : "transparent"
        }
        onClicked: rowAction()
        contentItem: RowLayout {
            spacing: 12
            HomeTileIcon {
                iconName: row.iconName
                accentColor: row.accentColor
                boxSize: card.compact ? 30 : 34
            }
            Label {
                objectName: "rowTitle"
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: ShellTexts.px(card.compact ? 14 : 15)
                font.weight: Font.DemiBold
                color: ShellTheme.onSurface
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 12
            }
            Label {
                id: valueLabel
                objectName: "rowValue"
                Layout.maximumWidth: row.width * 0.55
                text: row.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: ShellTexts.px(card.compact ? 13 : 14)
                font.weight: Font.DemiBold
                color: row.valueColor
                Behavior on text {
                    SequentialAnimation {
                        NumberAnimation { target: valueLabel; property: "opacity"; to: 0; duration: 70 }
                        PropertyAction {}
                        NumberAnimation { target: valueLabel; property: "opacity"; to: 1; duration: 70 }
                    }
                }
                // A new colour comes with its new text, unseen.
                Behavior on color {
                    SequentialAnimation {
                        PauseAnimation { duration: 70 }
                        PropertyAction {}
                    }
                }
            }
            DelayPill {
                objectName: "rowDelay"
                visible: row.delayText !== ""
                text: row.delayText
                tone: row.delayTone
            }
            KitIcon {
                name: "chevron_right"
                size: 20
                color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, row.enabled ? 1 : 0.4)
            }
        }
    }

    // One pill-shaped option; the selected one is tinted green.
    component HomeModeOption: AbstractButton {
        id: option

        property bool selected: false

        implicitHeight: card.compact ? 32 : 36
        implicitWidth: optionLabel.implicitWidth + 28
        background: Rectangle {
            radius: height / 2
            color: option.selected ? ShellTheme.atOpacity(ShellTheme.brandGreen, 0.16) : "transparent"
            border.width: option.selected ? 0 : 1
            border.color: ShellTheme.lineColor
            Behavior on color { ColorAnimation { duration: 140 } }
        }
        contentItem: Label {
            id: optionLabel
            text: option.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: ShellTexts.px(card.compact ? 13 : 14)
            font.weight: option.selected ? Font.Bold : Font.Medium
            color: option.selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
            opacity: option.enabled ? 1 : 0.5
        }
    }

    // A switch tile: icon, title and a switch; while busy a spinner and the
    // busy text take the switch's place and taps are ignored.
    component HomeMiniSwitchTile: AbstractButton {
        id: tile

        property string iconName
        property color accentColor
        property string title
        property bool value: false
        property bool busy: false
        property string busyText: "处理中"
        property string switchName
        signal switched(bool wanted)

        Layout.fillWidth: true
        implicitHeight: card.tileHeight
        Behavior on implicitHeight { NumberAnimation { duration: 140 } }
        enabled: !busy
        onClicked: tile.switched(!tile.value)
        background: Rectangle {
            radius: 16
            color: ShellTheme.atOpacity(ShellTheme.onSurface, tile.down ? 0.07 : 0.03)
            border.width: 1
            border.color: ShellTheme.lineColor
        }
        contentItem: RowLayout {
            spacing: 10
            HomeTileIcon {
                Layout.leftMargin: 10
                iconName: tile.iconName
                accentColor: tile.accentColor
                boxSize: card.compact ? 28 : 32
            }
            Label {
                Layout.fillWidth: true
                text: tile.title
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(card.compact ? 13 : 14)
                font.weight: Font.DemiBold
                color: ShellTheme.onSurface
            }
            Switch {
                objectName: tile.switchName
                visible: !tile.busy
                // The tile is the one stop of the keys (Space toggles it);
                // the switch inside only shows the state.
                focusPolicy: Qt.NoFocus
                checked: tile.value
                Material.accent: ShellTheme.brandGreen
                // The tile shows the state it is given, not the move.
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => tile.value);
                    tile.switched(wanted);
                }
            }
            RowLayout {
                visible: tile.busy
                Layout.rightMargin: 10
                spacing: 6
                BusyIndicator {
                    implicitWidth: 18
                    implicitHeight: 18
                    running: tile.busy
                    Material.accent: tile.accentColor
                }
                Label {
                    objectName: tile.objectName + "BusyText"
                    text: tile.busyText
                    font.pixelSize: ShellTexts.px(12)
                    color: ShellTheme.onSurfaceVariant
                }
            }
        }
    }

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: card.gap
        spacing: 0

        HomeNodeRow {
            objectName: "nodeRow"
            iconName: "public"
            accentColor: "#8B5CF6"
            title: card.nodeTitle
            value: card.nodeValue
            rowAction: card.nodeAction
            delayText: card.nodeDelayText
            delayTone: card.nodeDelayTone
        }
        HomeControlDivider {}

        // The mode: the global option is selected in global mode, the rule
        // option in every other (direct included); a tap runs the change
        // also for the option already selected.
        RowLayout {
            objectName: "modeSegment"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 10
            implicitHeight: card.rowHeight
            spacing: 8
            HomeTileIcon {
                iconName: "alt_route"
                accentColor: ShellTheme.actionBlue
                boxSize: card.compact ? 30 : 34
            }
            Label {
                Layout.fillWidth: true
                text: ShellTexts.lx("分流方式")
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(card.compact ? 14 : 15)
                font.weight: Font.DemiBold
                color: ShellTheme.onSurface
            }
            HomeModeOption {
                objectName: "modeRule"
                text: ShellTexts.lx("智能分流")
                selected: card.mode !== "global"
                enabled: !card.modeBusy
                onClicked: card.modeChosen("rule")
            }
            HomeModeOption {
                objectName: "modeGlobal"
                text: ShellTexts.lx("全局模式")
                selected: card.mode === "global"
                enabled: !card.modeBusy
                onClicked: card.modeChosen("global")
            }
        }
        HomeControlDivider {}

        GridLayout {
            objectName: "tileRow"
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.topMargin: 4
            // Two tiles: two columns (three only for more than two tiles).
            columns: 2
            columnSpacing: 10

            HomeMiniSwitchTile {
                objectName: "tunTile"
                switchName: "tunSwitch"
                Layout.preferredWidth: 1
                iconName: "hub"
                accentColor: "#F08A24"
                title: "TUN"
                value: card.tunEnabled
                busy: card.tunBusy
                busyText: ShellTexts.lx(card.tunTarget ? "启动中" : "关闭中")
                onSwitched: wanted => card.tunSwitched(wanted)
            }
            HomeMiniSwitchTile {
                objectName: "chainTile"
                switchName: "chainSwitch"
                Layout.preferredWidth: 1
                iconName: "account_tree"
                accentColor: "#8B5CF6"
                title: ShellTexts.lx("链式代理")
                value: card.chainEnabled
                onSwitched: wanted => card.chainSwitched(wanted)
            }
        }

        HomeControlDivider {
            visible: card.chainEnabled
        }
        HomeNodeRow {
            objectName: "chainSettingsRow"
            visible: card.chainEnabled
            iconName: "tune"
            accentColor: "#F08A24"
            title: ShellTexts.lx("链式代理设置")
            value: ShellTexts.lx(!card.chainReady ? "待配置" : card.chainInEffect ? "已配置" : "未生效")
            // Not in effect in the colour the chain panel's pill gives it.
            valueColor: card.chainReady && !card.chainInEffect ? ShellTheme.cautionTextColor : ShellTheme.brandTextColor
            rowAction: function () { card.chainSettingsAsked() }
        }
    }
}
