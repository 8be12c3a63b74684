import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages

// Stands in for the sign-in view until it is built: the two inputs of the
// shell's state, the registration settings and the busy flag, and the three
// requests as signals; over the backdrop, with the floating support button
// at the bottom right.
Item {
    id: view

    required property TovraShellState shellState

    signal login
    signal register
    signal forgotPassword
    signal supportRequested

    AppBackdrop {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(360, view.width - 40)
        spacing: 12
        TovraPageTitle {
            text: ShellTexts.lx("登录")
        }
        TextField {
            objectName: "email"
            Layout.fillWidth: true
            placeholderText: ShellTexts.lx("邮箱")
            text: view.shellState.emailText
            onTextEdited: view.shellState.emailText = text
        }
        TextField {
            objectName: "password"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: ShellTexts.lx("密码")
            text: view.shellState.passwordText
            onTextEdited: view.shellState.passwordText = text
        }
        Button {
            objectName: "login"
            Layout.fillWidth: true
            enabled: !view.shellState.loginBusy
            text: ShellTexts.lx("登录")
            onClicked: view.login()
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
