import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// The period's traffic is nearly used: the share used, what can be done, and
// the buttons that apply -- check in, buy the reset pack (its price), start
// the next period early -- with a close button. Narrower than 620 the
// buttons go below the texts, at the start.
SurfacePanel {
    id: notice

    property int percent: 0
    // The reset pack's price; empty when the plan has none.
    property string priceText
    property bool canCheckIn: false
    property bool checkingIn: false
    property string checkInMessage
    // Functions; null leaves out the button (all but dismiss).
    property var checkIn: null
    property var buyResetTraffic: null
    property var startNewPeriod: null
    property var dismiss: null
    readonly property bool narrow: width < 620
    readonly property bool hasButtons: canCheckIn || typeof buyResetTraffic === "function"
                                       || typeof startNewPeriod === "function"

    // On a short page: a lower panel, so that the card keeps its place.
    property bool compact: false
    // The room the buttons below the texts keep from the card's start: the
    // notice's padding, also on a short page, where the texts beside the
    // badge sit closer to the edge, but buttons there would touch its
    // rounding. There the gap that would lie above them lies below them,
    // so that the notice is no taller.
    readonly property real buttonInset: 14

    padding: compact ? 6 : buttonInset
    radius: compact ? 16 : 20

    component Buttons: Flow {
        spacing: 8
        NoticeButton {
            compact: notice.compact
            objectName: "resetCheckIn"
            visible: notice.canCheckIn
            tone: ShellTheme.successGreen
            iconName: "card_giftcard"
            busy: notice.checkingIn
            text: notice.checkingIn ? ShellTexts.tx("签到中", "Checking in") : ShellTexts.tx("签到", "Check In")
            tap: notice.checkIn
        }
        NoticeButton {
            compact: notice.compact
            objectName: "buyResetTraffic"
            visible: typeof notice.buyResetTraffic === "function"
            look: "tonal"
            tone: ShellTheme.warningAmber
            text: notice.priceText
            tap: notice.buyResetTraffic
        }
        NoticeButton {
            compact: notice.compact
            objectName: "startNewPeriod"
            visible: typeof notice.startNewPeriod === "function"
            look: "outlined"
            tone: ShellTheme.brandGreen
            text: ShellTexts.tx("提前开启", "Start Early")
            tap: notice.startNewPeriod
        }
    }

    // The texts' row, and the buttons below it when narrow.
    ColumnLayout {
        width: parent.width
        spacing: notice.compact ? 0 : 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            NoticeBadge {
                compact: notice.compact
                Layout.alignment: Qt.AlignTop
                iconName: "water_drop"
                tone: ShellTheme.warningAmber
            }
            NoticeTexts {
                compact: notice.compact
                Layout.fillWidth: true
                messageLines: notice.narrow ? 6 : 4
                title: ShellTexts.tx("本周期流量已使用 " + notice.percent + "%", notice.percent + "% used this cycle")
                message: notice.canCheckIn && notice.checkingIn
                         ? (notice.checkInMessage !== "" ? notice.checkInMessage
                                                         : ShellTexts.tx("正在签到，请稍候...", "Checking in, please wait..."))
                         : notice.priceText === ""
                           ? ShellTexts.tx("当前流量即将用尽，可提前开启下一周期，开启后会按新周期重新计算流量。",
                                           "Traffic is almost used up. You can start the next cycle early.")
                           : ShellTexts.tx("可购买重置流量包，或提前开启下一周期；重置包只对当前周期生效。",
                                           "Buy a traffic reset pack or start the next cycle early.")
            }
            Loader {
                objectName: "wideButtons"
                active: !notice.narrow && notice.hasButtons
                visible: active
                Layout.maximumWidth: notice.width * 0.5
                sourceComponent: Buttons {}
            }
            RoundIconButton {
                objectName: "dismissReset"
                Layout.alignment: Qt.AlignTop
                implicitWidth: notice.compact ? 32 : 40
                tooltip: ShellTexts.tx("关闭提醒", "Dismiss")
                iconName: "close"
                iconColor: ShellTheme.onSurfaceVariant
                pressAction: notice.dismiss
            }
        }
        Loader {
            objectName: "narrowButtons"
            Layout.fillWidth: true
            Layout.leftMargin: notice.buttonInset - notice.leftPadding
            Layout.bottomMargin: notice.compact ? 4 : 0
            active: notice.narrow && notice.hasButtons
            visible: active
            sourceComponent: Buttons {}
        }
    }
}
