// The client's frame: one frameless Material window. From the outside in:
// the toast layer (over everything, dialogs and title bar included), the
// shell, the dialogs over the shell, and the 40-pixel title bar over
// the top of both.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages
import Tovra.Views

ApplicationWindow {
    id: root
    title: "tovra"
    width: 760
    height: 620
    visible: false

    // The title bar's controls and the theme's measures, handed over by the
    // run once the window exists.
    property var headerControls: null
    property var theme: null

    // The theme build's brightness and colours, for every control inside.
    Material.theme: root.theme && root.theme.dark ? Material.Dark : Material.Light
    Material.accent: root.theme ? root.theme.primary : "#52648A"
    Material.background: root.theme ? root.theme.surface : "#FFFFFF"

    StatusManager {
        id: statusManager
        objectName: "statusManager"
        anchors.fill: parent
        topInset: root.theme ? root.theme.topInset : 0

        // The branded shell, built once for the run.
        TovraShell {
            id: tovraShell
            objectName: "TovraShell"
            anchors.fill: parent
        }

        DialogLayer {
            id: dialogLayer
            objectName: "dialogLayer"
            anchors.fill: parent
            primaryColor: root.theme ? root.theme.primary : "#52648A"
        }

        Loader {
            objectName: "windowHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 40
            active: root.headerControls !== null
            sourceComponent: WindowHeader {
                controls: root.headerControls
            }
        }
    }
}
