import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A button of the payment dialog's panes and footer: a "Material Icons"
// glyph (or a small spinner while `busy`) before its text.
Button {
    id: button
    font.pixelSize: ShellTexts.px(14)

    property string iconName
    property bool busy: false
    // On the filled accent of a highlighted button (the shell's brand green
    // in its dialogs), the theme's label for it; else the theme's text colour.
    readonly property color ink: highlighted && !flat ? ShellTheme.onBrandColor : ShellTheme.onSurface

    contentItem: Row {
        spacing: 8

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18

            BusyIndicator {
                objectName: "buttonSpinner"
                anchors.fill: parent
                visible: button.busy
                running: visible
            }

            Text {
                anchors.centerIn: parent
                visible: !button.busy
                font.family: "Material Icons"
                font.pixelSize: 18
                text: button.iconName
                color: button.ink
            }
        }

        Label {
            font.pixelSize: ShellTexts.px(14)
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.ink
        }
    }
}
