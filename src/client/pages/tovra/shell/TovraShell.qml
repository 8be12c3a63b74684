import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth
import Tovra.Pages.Home
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Settings
import Tovra.Pages.Checkout
import Tovra.Pages.AccountPage
import Tovra.Pages
import Tovra.Views

// The branded shell: the boot view while the stored session is restored, the
// sign-in view while nobody is signed in, else the frame of the sidebar
// beside the current page. Everything shown comes from the shell's state;
// the pages hand their requests back to it.
Item {
    id: shell

    // Created with the view and started once complete; it ends with it.
    readonly property TovraShellState shellState: theState

    // The support entry of the sidebar or the sign-in view was tapped.
    signal supportRequested

    // Set while the run's start-up work after the first frame goes on: the
    // render warm-up waits for it.
    property bool warmUpHeld: false

    // Opens the support chat over the window (the state's dialog).
    property var openSupportChat: () => theState.showSupportChat()

    function showSupportDialog() {
        shell.supportRequested()
        shell.openSupportChat()
    }

    TovraShellState {
        id: theState
        services: TovraShellServices
        dialogs: shellDialogs
        pages: thePages
    }
    // The frame's pages, in the sidebar's order.
    ShellPages {
        id: thePages
        shellState: theState
        orderFlow: theOrderFlow
        stage: content.item?.stage ?? null
    }
    // The dialogs the state's flows open and wait on, in the shell's theme.
    DialogHost {
        id: shellDialogs
        presenter: false
        dialogParent: themed
    }
    // The purchase flow of this state; it opens its screens (the checkout
    // page, the pending-order dialog, the payment dialog) in shellDialogs.
    readonly property OrderFlow orderFlow: theOrderFlow
    OrderFlow {
        id: theOrderFlow
        shellState: theState
    }
    // The session's dialogs (sign-up, reset, new password) and the support
    // chat, opened by the areas that own them for this state.
    AuthDialogOpener {
        shellState: theState
    }
    SupportChatOpener {
        shellState: theState
    }

    // Where the keys put the focus, and its ring, for the whole window.
    FocusRing {
        objectName: "keyFocus"
    }

    // Every case in the shell's theme (the shell's dialogs are made inside
    // it too).
    TovraTheme {
        id: themed
        objectName: "shellTheme"
        anchors.fill: parent

        // Under the boot and sign-in views, for the first frames of the
        // window only.
        RenderWarmUp {
            objectName: "renderWarmUp"
            anchors.fill: parent
            wanted: theState.booting || !theState.session.signedIn
            pages: thePages
            held: shell.warmUpHeld
        }

        // The page colour under every case; its changes fade. Each view
        // draws its own opaque backdrop over it, so it is drawn only while
        // none is loaded: hidden under one it would still cost a
        // full-window fill in every frame.
        Rectangle {
            anchors.fill: parent
            visible: content.item === null
            color: ShellTheme.pageColor
            Behavior on color {
                ColorAnimation {
                    duration: 200
                }
            }
        }

        Loader {
            id: content
            objectName: "shellContent"
            anchors.fill: parent
            sourceComponent: theState.booting ? bootView : !theState.session.signedIn ? loginView : frame
        }
    }

    Component {
        id: bootView
        AppBackdrop {
            objectName: "bootView"
        }
    }

    Component {
        id: loginView
        LoginView {
            objectName: "loginView"
            shellState: theState
            onLogin: (email, password) => theState.session.handleLogin(email, password)
            onRegister: theState.session.showRegisterDialog()
            onForgotPassword: theState.session.showForgotDialog()
            onSupportRequested: shell.showSupportDialog()
        }
    }

    Component {
        id: frame
        Item {
            id: frameItem
            objectName: "frame"
            readonly property bool wide: theState.wideLayout(width)

            // What moves every frame on a page (the connect button's
            // pulse) is drawn over the rest of the frame.
            readonly property Item stage: frameStage
            // The dim of the modal dialog open over the frame, drawn here
            // (see ShellEffects.veiledBy); transparent when none is open.
            readonly property color veil: ShellEffects.veiledBy !== null ? ShellTheme.dialog.barrierColor : "transparent"

            Component.onCompleted: ShellEffects.backdrop = frameScene
            Component.onDestruction: {
                if (ShellEffects.backdrop === frameScene)
                    ShellEffects.backdrop = null;
            }

            // The backdrop, the sidebar and the page are kept as one
            // picture, drawn again only when something in them changes (a
            // hover, a tap, a new text, size or theme). A page that draws
            // every frame draws that on the stage above: a frame then costs
            // the picture as one textured quad and what moves, not the
            // gradient and every box, icon and text of the window again.
            Item {
                objectName: "frameStill"
                anchors.fill: parent
                layer.enabled: true

                // What the shell's dialogs blur behind them: the picture
                // without what moves above it. A layer of its own, so that
                // taking a picture of it changes nothing in the frame: a
                // picture taken of an item without one wraps the item for
                // the time, which redraws the frame, which would ask the
                // blur that follows it for another picture, without end.
                Item {
                    id: frameScene

                    objectName: "frameScene"
                    anchors.fill: parent
                    layer.enabled: true

                    AppBackdrop {
                        anchors.fill: parent
                    }

                    Sidebar {
                        id: sidebar
                        objectName: "sidebar"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        pages: thePages
                        page: theState.page
                        email: theState.session.email
                        wide: frameItem.wide
                        onPageSelected: page => theState.selectPage(page)
                        onSupportRequested: shell.showSupportDialog()
                    }

                    // Each change of page fades and slides the new one in.
                    TovraPageSwitcher {
                        id: pageContent
                        objectName: "pageContent"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: sidebar.width + theState.pageSideMargin(frameItem.width)
                        anchors.rightMargin: theState.pageSideMargin(frameItem.width)
                        anchors.topMargin: 48
                        anchors.bottomMargin: 24
                        pageKey: theState.page
                        page: thePages.pages[theState.page]?.component ?? null
                    }
                }

                Rectangle {
                    objectName: "frameVeil"
                    anchors.fill: parent
                    visible: color.a > 0
                    color: frameItem.veil
                }
            }

            // What is drawn on the stage lies under the dialog's dim too: it
            // darkens its own colours by `veil`, as the dim over it would.
            FrameStage {
                id: frameStage
                objectName: "frameStage"
                anchors.fill: parent
                veil: frameItem.veil
            }
        }
    }
}
