import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth

// The sign-in view, shown while nobody is signed in: the page colour over the
// backdrop, the sign-in card centred and scrolling when the window is too
// low for it, and the floating support button at the bottom right. The
// requests go out as signals, the sign-in with what the inputs hold.
Item {
    id: view

    required property TovraShellState shellState
    // The registration settings; kept for the form, not shown.
    property var authConfig: shellState.session.authConfig
    property bool busy: shellState.session.loginBusy

    signal login(string email, string password)
    signal register
    signal forgotPassword
    signal supportRequested

    readonly property real cardWidth: Math.min(width >= 760 ? 460 : 440, Math.max(0, width - 40))

    Rectangle {
        anchors.fill: parent
        color: ShellTheme.pageColor
    }

    AppBackdrop {
        anchors.fill: parent
    }

    Flickable {
        id: scroller

        objectName: "loginScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ShellScrollBar {}

        SurfacePanel {
            id: card

            objectName: "loginCard"
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.contentHeight - height) / 2)
            width: view.cardWidth
            height: form.implicitHeight + 2 * 28
            padding: 28

            LoginForm {
                id: form

                width: parent.width
                busy: view.busy
                onLogin: (email, password) => view.login(email, password)
                onRegister: view.register()
                onForgotPassword: view.forgotPassword()
            }
        }
    }

    FloatingSupportButton {
        objectName: "floatingSupport"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 18
        anchors.bottomMargin: 18
        onSupportRequested: view.supportRequested()
    }
}
