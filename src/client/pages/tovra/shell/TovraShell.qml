import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages
import "../support/support.js" as Support
import "dialog/dialogs.js" as Dialogs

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

    // Opens the support chat over the window of the item it is given.
    property var openSupportChat: Support.showSupportDialog

    function showSupportDialog() {
        shell.supportRequested()
        shell.openSupportChat(shell)
    }

    TovraShellState {
        id: theState
        services: TovraShellServices
        onAuthFlowDialogRequested: (mode, emailVerify, inviteForce) => shell.openAuthFlowDialog(mode, emailVerify,
                                                                                                inviteForce)
        onChangePasswordDialogRequested: shell.openChangePasswordDialog()
    }

    // The registration or reset dialog; the requests go through the state.
    function openAuthFlowDialog(mode, emailVerify, inviteForce) {
        return Dialogs.showDialog("qrc:/Tovra/Pages/tovra/auth/AuthFlowDialog.qml", shell,
                                  { shellState: theState, mode: mode, emailVerify: emailVerify,
                                    inviteForce: inviteForce });
    }

    // The change-password dialog; a confirmed change is sent by the state.
    function openChangePasswordDialog() {
        return Dialogs.showDialog("qrc:/Tovra/Pages/tovra/auth/ChangePasswordDialog.qml", shell, {})
            .then(request => {
                if (request)
                    theState.requestPasswordChange(request.oldPassword, request.newPassword);
            });
    }

    // The state asks for the announcement dialog and waits for its answer.
    Connections {
        target: theState
        function onAnnouncementDialogRequested(notice) {
            Dialogs.showAnnouncementDialog(shell, notice, address => theState.openAnnouncementAddress(address)).then(
                result => theState.finishAnnouncementDialog(result), () => theState.finishAnnouncementDialog(
                    undefined));
        }
    }

    // The page colour under every case; its changes fade.
    Rectangle {
        anchors.fill: parent
        color: shell.Material.background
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
        sourceComponent: theState.booting ? bootView : !theState.signedIn ? loginView : frame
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
            onLogin: theState.handleLogin()
            onRegister: theState.showRegisterDialog()
            onForgotPassword: theState.showForgotDialog()
            onSupportRequested: shell.showSupportDialog()
        }
    }

    Component {
        id: frame
        Item {
            id: frameItem
            objectName: "frame"
            readonly property bool wide: theState.wideLayout(width)

            AppBackdrop {
                anchors.fill: parent
            }

            Sidebar {
                id: sidebar
                objectName: "sidebar"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                page: theState.page
                email: theState.email
                wide: frameItem.wide
                onPageSelected: page => theState.selectPage(page)
                onSupportRequested: shell.showSupportDialog()
            }

            Loader {
                id: pageContent
                objectName: "pageContent"
                anchors.left: sidebar.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.leftMargin: theState.pageSideMargin(frameItem.width)
                anchors.rightMargin: theState.pageSideMargin(frameItem.width)
                anchors.topMargin: 48
                anchors.bottomMargin: 24
                sourceComponent: [homePage, storePage, accountPage, settingsPage][theState.page]
            }
        }
    }

    Component {
        id: homePage
        HomePage {
            objectName: "homePage"
            shellState: theState
            onDismissResetNotice: theState.dismissResetNotice()
            onOpenStore: theState.selectPage(1)
        }
    }

    Component {
        id: storePage
        TovraStorePage {
            objectName: "storePage"
            plans: theState.plans
            loading: theState.plansLoading || theState.clientDataRefreshing
            busy: theState.orderBusy
        }
    }

    Component {
        id: accountPage
        TovraAccountPlaceholder {
            objectName: "accountPage"
            email: theState.email ?? ""
            account: theState.account
            clientConfig: theState.clientConfig
            inviteRecords: theState.inviteRecords
            orders: theState.orders
            trafficRecords: theState.trafficRecords
            loading: theState.accountLoading || theState.clientDataRefreshing
            ordersLoading: theState.ordersLoading
            trafficLoading: theState.trafficLoading
            inviteBusy: theState.inviteBusy
            transferBusy: theState.transferBusy
        }
    }

    Component {
        id: settingsPage
        TovraSettingsPlaceholder {
            objectName: "settingsPage"
            clientConfig: theState.clientConfig
            refreshing: theState.clientDataRefreshing
            onSignOut: theState.signOut()
        }
    }
}
