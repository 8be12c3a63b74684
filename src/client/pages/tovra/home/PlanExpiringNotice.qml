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

    padding: 14
    radius: 20
    GridLayout {
        width: parent.width
        columns: notice.narrow ? 2 : 3
        columnSpacing: 12
        rowSpacing: 10
        NoticeBadge {
            iconName: "schedule"
            tone: ShellTheme.warningAmber
        }
        NoticeTexts {
            Layout.fillWidth: true
            messageLines: notice.narrow ? 4 : 2
            title: ShellTexts.tx("套餐即将到期", "Plan expiring soon")
            message: notice.daysLeft > 0
                     ? ShellTexts.tx("套餐将于 " + notice.daysLeft + " 天后到期，请及时续费。",
                                     "Your plan expires in " + notice.daysLeft + " days. Please renew.")
                     : ShellTexts.tx("套餐今天到期，请及时续费。", "Your plan expires today. Please renew.")
        }
        NoticeButton {
            objectName: "renew"
            Layout.columnSpan: notice.narrow ? 2 : 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            tone: ShellTheme.warningAmber
            text: ShellTexts.tx("去续费", "Renew")
            tap: notice.renew
        }
    }
}
