import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand

// The shell's own button: filled, the brand green (or its `tone`) under a
// white label of weight 800 with corners of 16; outlined, a hairline and
// label of that colour over the page. The whole height is the button (the style's insets are
// dropped), so it lines up with the inputs beside it. While busy a progress
// ring in the label's colour takes the label's place, which keeps its room:
// the button keeps its size and what lies beside it stays. An icon may
// stand before the label, turning while `iconTurning`.
Button {
    id: button

    property bool outlined: false
    property bool busy: false
    property int busySize: 18
    property color tone: ShellTheme.primary
    // A "Material Icons" glyph before the label (empty: none), in the
    // label's colour; it turns while `iconTurning`, once in `turnDuration`.
    property string iconName
    property bool iconTurning: false
    property int turnDuration: 900
    // The label on the fill: the theme's label for the brand green; a
    // button of another tone gives its own.
    property color toneInk: ShellTheme.onBrandColor

    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitHeight: 48
    horizontalPadding: 20
    font.pixelSize: ShellTexts.px(15)
    font.weight: 800
    font.capitalization: Font.MixedCase

    background: Rectangle {
        objectName: "buttonFill"
        radius: 16
        // A busy button keeps its colour: it works, it is not unavailable.
        color: button.outlined ? "transparent"
                               : button.enabled || button.busy ? button.tone : ShellTheme.atOpacity(ShellTheme.onSurface, 0.12)
        border.width: button.outlined ? 1 : 0
        border.color: button.enabled || button.busy ? button.tone : ShellTheme.lineColor

        // Hover and press.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ShellTheme.atOpacity(button.outlined ? button.tone : "white",
                                        button.pressed ? 0.14 : button.hovered ? 0.07 : 0)
        }
    }

    contentItem: Label {
        id: label

        objectName: "buttonLabel"
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        // Room for the icon: the icon and the text are centred together.
        leftPadding: button.iconName !== "" ? icon.size + 8 : 0
        color: button.busy ? "transparent"
             : !button.enabled ? ShellTheme.atOpacity(ShellTheme.onSurface, 0.38)
             : button.outlined ? ShellTheme.accountAccentColor(button.tone) : button.toneInk

        TurningIcon {
            id: icon

            objectName: "buttonIcon"
            visible: button.iconName !== "" && !button.busy
            x: Math.round((label.width - label.leftPadding - label.contentWidth) / 2)
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: 18
            color: label.color
            turning: button.iconTurning
            turnDuration: button.turnDuration
        }

        BusyIndicator {
            objectName: button.objectName + "Busy"
            anchors.centerIn: parent
            width: button.busySize
            height: button.busySize
            padding: 0
            Material.accent: button.outlined ? button.tone : button.toneInk
            visible: button.busy
            running: visible
        }
    }
}
