import QtQuick
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// No usable plan, in one of three states (expired, unavailable, not bought)
// with its colour, icon and texts, shown as written in every language, and a
// button in the state's colour. Narrower than 430 the button goes below,
// full width.
SurfacePanel {
    id: notice

    // "expired", "unavailable" or "notBought".
    property string kind: "notBought"
    property string title
    property string message
    property string actionText
    // A function.
    property var act: null
    readonly property bool narrow: width < 430
    readonly property color tone: kind === "expired" ? ShellTheme.dangerRed
                                : kind === "unavailable" ? ShellTheme.warningAmber : ShellTheme.brandGreen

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
            objectName: "noPlanIcon"
            iconName: notice.kind === "expired" ? "event_busy"
                    : notice.kind === "unavailable" ? "data_usage" : "shopping_bag"
            tone: notice.tone
        }
        NoticeTexts {
            compact: notice.compact
            Layout.fillWidth: true
            title: notice.title
            message: notice.message
        }
        NoticeButton {
            compact: notice.compact
            objectName: "openStore"
            Layout.columnSpan: notice.narrow ? 2 : 1
            Layout.fillWidth: notice.narrow
            Layout.alignment: Qt.AlignVCenter
            tone: notice.tone
            text: notice.actionText
            tap: notice.act
        }
    }
}
