import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// An icon button in the given colour (else the brand text colour), framed
// as a raised circle on the panel colour or plain and compact. It shows its
// tooltip on hover or long press; without `pressAction` it is disabled.
AbstractButton {
    id: button

    property string tooltip
    // A function, or null.
    property var pressAction: null
    // A "Material Icons" glyph name.
    property string iconName
    // Unset (undefined): the brand text colour of the brightness in effect.
    property var iconColor: undefined
    property bool framed: false
    readonly property color shownColor: iconColor !== undefined && iconColor !== null
                                        ? iconColor : ShellTheme.brandTextColor

    enabled: typeof pressAction === "function"
    implicitWidth: framed ? 48 : 40
    implicitHeight: implicitWidth
    hoverEnabled: true

    onClicked: {
        if (typeof pressAction === "function")
            pressAction();
    }

    ToolTip.text: tooltip
    ToolTip.visible: tooltip.length > 0 && (hovered || pressAndHoldShown)
    ToolTip.delay: 500

    property bool pressAndHoldShown: false
    onPressAndHold: pressAndHoldShown = true
    onPressedChanged: {
        if (!pressed)
            pressAndHoldTimer.restart();
    }

    Timer {
        id: pressAndHoldTimer

        interval: 1500
        onTriggered: button.pressAndHoldShown = false
    }

    background: Item {
        ShellBox {
            objectName: "buttonFrame"
            visible: button.framed
            anchors.fill: parent
            anchors.margins: -margin
            radius: button.width / 2
            color: ShellTheme.panelColor
            borderWidth: 1
            borderColor: ShellTheme.lineColor
            shadows: ShellTheme.softShadow
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: ShellTheme.atOpacity(button.shownColor, button.pressed ? 0.12 : button.hovered ? 0.08 : 0)
        }
    }

    contentItem: Text {
        objectName: "buttonIcon"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: "Material Icons"
        font.pixelSize: 24
        text: button.iconName
        color: button.enabled ? button.shownColor : ShellTheme.atOpacity(ShellTheme.onSurface, 0.38)
    }
}
