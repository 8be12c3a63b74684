import QtQuick
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The daily check-in: a green gift, what it gives and the check-in button
// (a spinner and "签到中" while it runs). Narrower than 460 the button goes
// below, at the right.
SurfacePanel {
    id: banner

    property bool checkingIn: false
    // The shell's status text of the check-in; empty for none.
    property string checkInMessage
    // A function.
    property var checkIn: null
    readonly property bool narrow: width < 460

    // On a short page: a lower panel, so that the card keeps its place.
    property bool compact: false

    padding: compact ? 6 : 14
    radius: compact ? 16 : 20
    GridLayout {
        width: parent.width
        columns: banner.narrow ? 2 : 3
        columnSpacing: 12
        rowSpacing: banner.compact ? 4 : 10
        NoticeBadge {
            compact: banner.compact
            iconName: "card_giftcard"
            tone: ShellTheme.successGreen
        }
        NoticeTexts {
            compact: banner.compact
            Layout.fillWidth: true
            messageLines: banner.narrow ? 4 : 2
            title: ShellTexts.tx("每日签到", "Daily Check-in")
            message: banner.checkingIn
                     ? (banner.checkInMessage !== "" ? banner.checkInMessage
                                                     : ShellTexts.tx("正在签到，请稍候...", "Checking in, please wait..."))
                     : ShellTexts.tx("每天领取随机流量，仅当前周期有效。", "Claim random traffic for the current cycle.")
        }
        NoticeButton {
            compact: banner.compact
            objectName: "checkIn"
            Layout.columnSpan: banner.narrow ? 2 : 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            tone: ShellTheme.successGreen
            iconName: "add"
            busy: banner.checkingIn
            text: banner.checkingIn ? ShellTexts.tx("签到中", "Checking in") : ShellTexts.tx("立即签到", "Check In")
            tap: banner.checkIn
        }
    }
}
