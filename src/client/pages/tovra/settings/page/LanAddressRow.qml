import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The LAN address row: title and subtitle, the address on one line (at most
// 210 wide) and a copy button ("复制" in every language).
PlainListTile {
    id: row

    property string address
    property var copyAction: null

    // Its control works; the row itself reacts to no tap.
    enabled: true

    trailing: Row {
        spacing: 4
        Label {
            objectName: "lanAddress"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 210)
            text: row.address
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: ShellTexts.px(13)
            font.weight: 600
            color: ShellTheme.brandTextColor
        }
        RoundIconButton {
            objectName: "copyLanAddress"
            anchors.verticalCenter: parent.verticalCenter
            tooltip: "复制"
            iconName: "content_copy"
            pressAction: row.copyAction
        }
    }
}
