import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// Signed in, the account not loaded yet: a small spinner and one line.
SurfacePanel {
    id: notice

    // On a short page: a lower panel, so that the card keeps its place.
    property bool compact: false

    padding: compact ? 6 : 14
    radius: compact ? 16 : 20
    RowLayout {
        width: parent.width
        spacing: 12
        BusyIndicator {
            implicitWidth: 28
            implicitHeight: 28
            running: visible
            Material.accent: ShellTheme.brandGreen
        }
        NoticeTexts {
            compact: notice.compact
            Layout.fillWidth: true
            messageLines: 1
            title: ShellTexts.tx("正在同步账号信息", "Syncing account")
            message: ShellTexts.tx("正在加载套餐和节点，请稍候。", "Loading plan and nodes. Please wait.")
        }
    }
}
