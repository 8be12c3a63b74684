// The client's frame: one frameless Material window. The shell fills the
// content; the shell's dialogs are popups on the window's popup layer, which
// is drawn over all content. Over that layer, from the bottom: the common
// dialogs, the 40-pixel title bar and the toasts. So a message shows above
// any dialog of the shell and a modal one takes the input first, and
// minimise, maximise and close stay in reach whatever page or dialog is open
// (the dialogs keep clear of the band). None of them lies inside the frame's
// still picture, so a toast or a message never makes the frame redraw.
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
    // Whether a popup (a shell dialog among them) shows on the overlay.
    readonly property bool popupShown: {
        const shown = root.Overlay.overlay ? root.Overlay.overlay.children : [];
        for (let i = 0; i < shown.length; ++i)
            if (shown[i].visible && shown[i].opacity > 0)
                return true;
        return false;
    }

    // The theme build's brightness and colours, for every control inside.
    Material.theme: root.theme && root.theme.dark ? Material.Dark : Material.Light
    Material.accent: root.theme ? root.theme.primary : "#52648A"
    Material.background: root.theme ? root.theme.surface : "#FFFFFF"

    StatusManager {
        id: statusManager
        objectName: "statusManager"
        anchors.fill: parent
        topInset: root.theme ? root.theme.topInset : 0
        layerParent: root.Overlay.overlay.parent
        layerZ: root.Overlay.overlay.z + 3
        textScale: root.theme ? root.theme.textScale : 1
        primaryColor: root.theme ? root.theme.primary : "#52648A"
        dark: root.theme ? root.theme.dark : false
        // What lies behind a dark card, blurred: the frame's still picture
        // while the signed-in frame shows one, else the shell.
        backdrop: Component {
            ShellBackdropBlur {
                source: ShellEffects.backdrop !== null ? ShellEffects.backdrop : tovraShell
                sigma: 12
            }
        }

        // The branded shell, built once for the run.
        TovraShell {
            id: tovraShell
            objectName: "TovraShell"
            anchors.fill: parent
        }

        DialogLayer {
            id: dialogLayer
            objectName: "dialogLayer"
            parent: root.Overlay.overlay.parent
            z: root.Overlay.overlay.z + 1
            anchors.fill: parent
            primaryColor: root.theme ? root.theme.primary : "#52648A"
            // The page behind a message, blurred: the frame's still
            // picture while the signed-in frame shows one, else the shell.
            // Neither holds the popups (the shell's dialogs): while one
            // shows, the message only dims what lies under it.
            blurBehind: !root.popupShown
            backdrop: Component {
                ShellBackdropBlur {
                    objectName: "dialogBlur"
                    source: ShellEffects.backdrop !== null ? ShellEffects.backdrop : tovraShell
                    // The client's common blur (kCommonBlurSigma).
                    sigma: 5
                }
            }
            frameShadow: Component {
                ShellBoxShadow {
                    recipe: ShellTheme.dialogShadow
                }
            }
            textScale: root.theme ? root.theme.textScale : 1
        }

        Loader {
            objectName: "windowHeader"
            // Beside the popup layer and over it: a modal dialog there takes
            // every press that reaches the layer.
            parent: root.Overlay.overlay.parent
            z: root.Overlay.overlay.z + 2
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
