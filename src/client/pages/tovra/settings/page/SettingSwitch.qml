import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// A settings row with a switch: turning the switch calls `changeAction` with
// its new value; without one the switch is disabled. A tap elsewhere on the
// row does nothing.
PlainListTile {
    id: row

    property bool value: false
    property var changeAction: null
    property string switchName

    // Its control works; the row itself reacts to no tap.
    enabled: true

    trailing: Switch {
        objectName: row.switchName
        checked: row.value
        enabled: row.changeAction !== null
        onToggled: {
            const wanted = checked;
            // The shown value follows the stored one, not the tap.
            checked = Qt.binding(() => row.value);
            if (row.changeAction)
                row.changeAction(wanted);
        }
    }
}
