import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A blue note with a check: the confirmed coupon.
Item {
    id: notice

    property string text

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(18, label.implicitHeight) + 20

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.08)
        border.width: 1
        border.color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.12)
    }

    Text {
        id: icon

        x: 12
        anchors.verticalCenter: parent.verticalCenter
        font.family: "Material Icons"
        font.pixelSize: 18
        text: "check_circle_outline"
        color: ShellTheme.actionTextColor
    }

    Label {
        id: label

        objectName: "noticeText"
        x: 12 + 18 + 8
        width: Math.max(0, notice.width - x - 12)
        anchors.verticalCenter: parent.verticalCenter
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(12)
        font.weight: 700
        color: ShellTheme.onSurface
    }
}
