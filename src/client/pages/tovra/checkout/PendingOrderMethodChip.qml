import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A payment method to choose: its icon and name in a rounded chip, tinted
// with the brand colour while chosen.
AbstractButton {
    id: chip

    // {name, icon, selected} of PendingOrderDialogModel.methods.
    property var method: ({})
    readonly property bool selected: method.selected === true

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    hoverEnabled: true

    background: Rectangle {
        radius: 10
        color: chip.selected ? ShellTheme.atOpacity(ShellTheme.brandTextColor, 0.14)
                             : chip.hovered ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.05) : "transparent"
        border.width: 1
        border.color: chip.selected ? ShellTheme.brandTextColor : ShellTheme.lineColor
    }

    contentItem: Item {
        Row {
            id: row

            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Material Icons"
                font.pixelSize: 18
                text: chip.method.icon ?? "payments"
                color: chip.selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
            }

            Label {
                objectName: "chipName"
                font.pixelSize: ShellTexts.px(14)
                anchors.verticalCenter: parent.verticalCenter
                text: chip.method.name ?? ""
                textFormat: Text.PlainText
                color: ShellTheme.onSurface
            }
        }
    }
}
