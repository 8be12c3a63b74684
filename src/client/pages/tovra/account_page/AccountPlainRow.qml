import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// A row that shows a value at its end and does not react to a tap.
PlainListTile {
    id: row

    property string value
    property color valueColor: ShellTheme.accountValueColor

    tapAction: null
    enabled: true
    trailing: Label {
        objectName: "plainRowValue"
        width: Math.min(implicitWidth, 120)
        horizontalAlignment: Text.AlignRight
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: ShellTexts.px(15)
        font.weight: 700
        color: row.valueColor
    }
}
