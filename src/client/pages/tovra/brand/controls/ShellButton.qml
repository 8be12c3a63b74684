import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand

// The shell's own button: filled, the brand green under a white label of
// weight 800 with corners of 16; outlined, a brand-green hairline and label
// over the page. The whole height is the button (the style's insets are
// dropped), so it lines up with the inputs beside it. While busy a progress
// ring in the label's colour takes the label's place.
Button {
    id: button

    property bool outlined: false
    property bool busy: false
    property int busySize: 18

    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitHeight: 48
    font.pixelSize: ShellFont.px(15)
    font.weight: 800
    font.capitalization: Font.MixedCase

    background: Rectangle {
        objectName: "buttonFill"
        radius: 16
        // A busy button keeps its colour: it works, it is not unavailable.
        color: button.outlined ? "transparent"
                               : button.enabled || button.busy ? ShellTheme.primary : ShellTheme.atOpacity(ShellTheme.onSurface, 0.12)
        border.width: button.outlined ? 1 : 0
        border.color: button.enabled || button.busy ? ShellTheme.primary : ShellTheme.lineColor

        // Hover and press.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ShellTheme.atOpacity(button.outlined ? ShellTheme.primary : "white",
                                        button.pressed ? 0.14 : button.hovered ? 0.07 : 0)
        }
    }

    contentItem: Label {
        id: label

        objectName: "buttonLabel"
        text: button.busy ? "" : button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !button.enabled ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.38)
                               : button.outlined ? ShellTheme.brandTextColor : ShellTheme.onBrandColor

        BusyIndicator {
            objectName: button.objectName + "Busy"
            anchors.centerIn: parent
            width: button.busySize
            height: button.busySize
            padding: 0
            Material.accent: button.outlined ? ShellTheme.primary : ShellTheme.onBrandColor
            visible: button.busy
            running: visible
        }
    }
}
