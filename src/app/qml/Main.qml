// The client's frame: one frameless Material window. From the outside in:
// the toast layer (over the shell and the common dialogs, below the title
// bar's band), the shell, the dialogs over the shell, and the 40-pixel title
// bar over the top of all of them: it lies over the window's popup layer
// too, so minimise, maximise and close stay in reach whatever page or dialog
// is open (the shell's dialogs keep clear of its band).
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
    // The band the title bar covers at the window's top; the shell's
    // dialogs lie under it.
    readonly property real titleBarHeight: 40

    // The theme build's brightness and colours, for every control inside.
    Material.theme: root.theme && root.theme.dark ? Material.Dark : Material.Light
    Material.accent: root.theme ? root.theme.primary : "#52648A"
    Material.background: root.theme ? root.theme.surface : "#FFFFFF"

    StatusManager {
        id: statusManager
        objectName: "statusManager"
        anchors.fill: parent
        topInset: root.theme ? root.theme.topInset : 0
        textScale: root.theme ? root.theme.textScale : 1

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
            textScale: root.theme ? root.theme.textScale : 1
        }

        Loader {
            objectName: "windowHeader"
            // Beside the popup layer and over it: a modal dialog there takes
            // every press that reaches the layer.
            parent: root.Overlay.overlay.parent
            z: root.Overlay.overlay.z + 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: root.titleBarHeight
            active: root.headerControls !== null
            sourceComponent: WindowHeader {
                controls: root.headerControls
            }
        }
    }
}
