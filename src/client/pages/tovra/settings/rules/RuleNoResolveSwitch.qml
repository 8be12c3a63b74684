import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The no-resolve option of a rule: a switch that shows the given value and
// reports the user's change; the value itself stays with the owner.
RowLayout {
    id: option

    property bool value: false

    signal switched(bool value)

    spacing: 10

    Text {
        font.family: "Material Icons"
        font.pixelSize: 20
        text: "dns"
        color: ShellTheme.onSurfaceVariant
    }

    Label {
        Layout.fillWidth: true
        text: "no-resolve"
        font.pixelSize: ShellTexts.px(14)
    }

    Switch {
        id: toggle

        objectName: "noResolveSwitch"
        Material.accent: Qt.color("#FF8A00")
        checked: option.value
        onToggled: {
            const wanted = checked;
            // The owner decides: the switch shows its value again until the
            // owner hands a new one.
            checked = Qt.binding(() => option.value);
            option.switched(wanted);
        }
    }
}
