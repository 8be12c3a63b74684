import QtQuick
import Tovra.Views

// A network settings row with a trailing switch showing `checked`; turning
// it hands the new value to `write`.
ListItem {
    id: row
    property bool checked: false
    property var write: function (on) {}
    leftPadding: 16
    rightPadding: 8
    minVerticalPadding: 12
    delegate: ({ type: "switch", value: row.checked, onChanged: function (on) { row.write(on) } })
}
