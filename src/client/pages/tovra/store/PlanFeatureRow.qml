import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store

// One benefit of a plan: a green check and the wrapping text, 8 below.
Item {
    id: row

    property string text

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(16, label.implicitHeight) + 8

    Text {
        id: check

        y: Math.max(0, (label.font.pixelSize * label.lineHeight - 16) / 2)
        font.family: "Material Icons"
        font.pixelSize: 16
        text: "check_circle"
        color: ShellTheme.successGreen
    }

    Label {
        id: label

        objectName: "featureText"
        x: 16 + 8
        width: Math.max(0, row.width - x)
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(14)
        font.weight: 700
        lineHeight: 1.35
        color: ShellTheme.onSurfaceVariant
    }
}
