import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// A node's delay pill: its text on a faint ground of its tone's colour.
// `tone` is "good" (green), "testing" (amber), "timeout" (red) or "neutral".
Rectangle {
    id: pill

    property string text: "--"
    property string tone: "neutral"
    readonly property color toneColor: tone === "good" ? ShellTheme.successGreen
                                     : tone === "testing" ? ShellTheme.warningAmber
                                     : tone === "timeout" ? ShellTheme.dangerRed
                                     : ShellTheme.atOpacity(ShellTheme.onSurface, 0.72)

    implicitWidth: Math.max(54, label.implicitWidth + 18)
    implicitHeight: 24
    radius: height / 2
    color: ShellTheme.atOpacity(toneColor, tone === "timeout" ? 0.12 : 0.10)

    Text {
        id: label
        objectName: "delayText"
        anchors.centerIn: parent
        text: pill.text
        font.pixelSize: ShellTexts.px(12)
        font.weight: Font.DemiBold
        color: pill.toneColor
    }
}
