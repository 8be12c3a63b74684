import QtQuick
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The account is banned: a red icon, the title and a line of advice.
SurfacePanel {
    id: notice

    // On a short page: a lower panel, so that the card keeps its place.
    property bool compact: false

    padding: compact ? 6 : 14
    radius: compact ? 16 : 20
    RowLayout {
        width: parent.width
        spacing: 12
        NoticeBadge {
            compact: notice.compact
            iconName: "block"
            tone: ShellTheme.dangerRed
        }
        NoticeTexts {
            compact: notice.compact
            Layout.fillWidth: true
            titleColor: ShellTheme.dangerRed
            title: ShellTexts.tx("账号已被封禁", "Account suspended")
            message: ShellTexts.tx("当前账号已被封禁，如有疑问请联系在线客服。",
                                   "This account has been suspended. Please contact support.")
        }
    }
}
