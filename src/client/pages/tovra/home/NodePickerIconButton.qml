import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// A square icon button with a tooltip (the node dialogs' close button);
// without `tap` it is disabled.
AbstractButton {
    id: button

    property string tooltip
    property string iconName
    // A function, or null.
    property var tap: null

    enabled: typeof tap === "function"
    onClicked: tap()
    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    ToolTip.text: tooltip
    ToolTip.visible: hovered
    ToolTip.delay: 500
    background: Rectangle {
        radius: 10
        color: ShellTheme.atOpacity(ShellTheme.onSurface, button.down ? 0.1 : button.hovered ? 0.06 : 0)
    }
    contentItem: Item {
        KitIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 20
            color: ShellTheme.onSurfaceVariant
        }
    }
}
