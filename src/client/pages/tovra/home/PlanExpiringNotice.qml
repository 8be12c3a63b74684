import QtQuick
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The plan runs out within days: an amber clock, the days left and a renew
// button. Narrower than 460 the button goes below, at the right.
SurfacePanel {
    id: notice

    property int daysLeft: 0
    // A function.
    property var renew: null
    readonly property bool narrow: width < 460

    // On a short page: a lower panel, so that the card keeps its place.
    property bool compact: false

    padding: compact ? 6 : 14
    radius: compact ? 16 : 20
    GridLayout {
        width: parent.width
        columns: notice.narrow ? 2 : 3
        columnSpacing: 12
        rowSpacing: notice.compact ? 4 : 10
        NoticeBadge {
            compact: notice.compact
            iconName: "schedule"
            tone: ShellTheme.warningAmber
        }
        NoticeTexts {
            compact: notice.compact
            Layout.fillWidth: true
            messageLines: notice.narrow ? 4 : 2
            title: ShellTexts.tx("套餐即将到期", "Plan expiring soon")
            message: notice.daysLeft > 0
                     ? ShellTexts.tx("套餐将于 " + notice.daysLeft + " 天后到期，请及时续费。",
                                     "Your plan expires in " + notice.daysLeft + " days. Please renew.")
                     : ShellTexts.tx("套餐今天到期，请及时续费。", "Your plan expires today. Please renew.")
        }
        NoticeButton {
            compact: notice.compact
            objectName: "renew"
            Layout.columnSpan: notice.narrow ? 2 : 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            tone: ShellTheme.warningAmber
            text: ShellTexts.tx("去续费", "Renew")
            tap: notice.renew
        }
    }
}
