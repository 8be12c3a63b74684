import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// One benefit on the checkout's plan card: a blue check and one line.
Item {
    id: line

    property string text

    width: parent ? parent.width : implicitWidth
    implicitWidth: 280
    implicitHeight: Math.max(16, label.implicitHeight)

    Text {
        anchors.verticalCenter: parent.verticalCenter
        font.family: "Material Icons"
        font.pixelSize: 16
        text: "check"
        color: ShellTheme.actionTextColor
    }

    Label {
        id: label

        objectName: "featureText"
        x: 16 + 8
        width: Math.max(0, line.width - x)
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: ShellTexts.px(12)
        font.weight: 700
        color: ShellTheme.onSurface
    }
}
