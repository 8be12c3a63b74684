import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// One of the editor's two mode buttons: its label in a small box with soft
// corners, tinted in the brand text colour while selected.
AbstractButton {
    id: button

    property string label
    property bool selected: false

    signal tapped()

    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 30
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        objectName: "modeBox"
        radius: 9
        color: button.selected ? ShellTheme.atOpacity(ShellTheme.brandTextColor, 0.12) : ShellTheme.fieldColor
        border.width: 1
        border.color: button.selected ? ShellTheme.atOpacity(ShellTheme.brandTextColor, 0.35) : "transparent"
        Behavior on color { ColorAnimation { duration: 160 } }
        Behavior on border.color { ColorAnimation { duration: 160 } }
    }

    contentItem: Label {
        id: caption

        objectName: "modeLabel"
        text: button.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: ShellTexts.px(13)
        font.weight: button.selected ? Font.Bold : Font.Medium
        color: button.selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
        Behavior on color { ColorAnimation { duration: 160 } }
    }

    onClicked: tapped()
}
