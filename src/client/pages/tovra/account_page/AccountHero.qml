import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// The plan card at the top of the account page: the plan's title, the
// expiry, the reset-day chip, the remaining traffic and the usage bar.
TovraGlassSurface {
    id: hero

    property var planTitle: null
    property real ratio: 0
    property string remaining: "0B"
    property string total: "0B"
    property string expiry: "--"
    property string resetDay: "--"
    property bool warning: false
    // The fill's width for a track width (the page's rule).
    property var fillWidth: (ratio, width) => 0

    readonly property bool compact: width < 520

    width: parent ? parent.width : implicitWidth
    height: content.implicitHeight + 40
    radius: 26

    Column {
        id: content
        x: 20
        y: 20
        width: hero.width - 40
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(titleColumn.implicitHeight, chip.visible ? chip.height : 0)
            Column {
                id: titleColumn
                width: parent.width - (chip.visible ? chip.width + 12 : 0)
                spacing: 4
                Label {
                    objectName: "planTitle"
                    width: parent.width
                    text: hero.planTitle === null || hero.planTitle === undefined ? ShellTexts.lx("未绑定套餐")
                                                                                    : hero.planTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: hero.compact ? 4 : 2
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(22)
                    font.weight: 800
                    color: ShellTheme.brandTextColor
                }
                Label {
                    objectName: "planExpiry"
                    font.pixelSize: ShellTexts.px(14)
                    width: parent.width
                    text: hero.expiry
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.9)
                }
            }
            SoftChip {
                id: chip
                objectName: "resetChip"
                anchors.right: parent.right
                visible: hero.resetDay !== "--"
                icon: "restart_alt"
                label: ShellTexts.tx(hero.resetDay + " 日重置", "Reset " + hero.resetDay)
            }
        }
        Label {
            text: ShellTexts.lx("剩余")
            color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.9)
            font.pixelSize: ShellTexts.px(12)
        }
        Label {
            objectName: "planRemaining"
            text: hero.remaining + " / " + hero.total
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(18)
            font.weight: 700
            color: ShellTheme.accountValueColor
        }
        Rectangle {
            id: track
            objectName: "usageTrack"
            width: parent.width
            height: 8
            radius: 4
            color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.18)
            Rectangle {
                objectName: "usageFill"
                height: parent.height
                radius: 4
                width: hero.fillWidth(hero.ratio, track.width)
                color: hero.warning ? "#E6A23C" : ShellTheme.dark ? "white" : "#111111"
                Behavior on width {
                    NumberAnimation {
                        duration: 260
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
}
