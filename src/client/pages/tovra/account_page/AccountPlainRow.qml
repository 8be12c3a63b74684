import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// A row that shows a value at its end and does not react to a tap: a press
// shows no tint, and neither a press nor Tab gives it the focus. Its colours
// are its own, so it is drawn the same as a live row.
PlainListTile {
    id: row

    property string value
    property color valueColor: ShellTheme.accountValueColor

    tapAction: null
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
