import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth

// The sign-in card's content: logo and product name, title, the e-mail and
// password inputs, the sign-in button and the register and
// forgotten-password links. Enter in either input signs in with what the
// inputs hold, even while the button is busy: the state's own checks decide.
Column {
    id: form

    property bool busy: false

    signal login(string email, string password)
    signal register
    signal forgotPassword

    spacing: 14

    function submit() {
        form.login(emailInput.text, passwordInput.text);
    }

    Column {
        width: parent.width
        spacing: 8

        TovraLogo {
            objectName: "loginLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 68
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "tovra"
            font.pixelSize: ShellTexts.px(18)
            font.weight: Font.Bold
            color: ShellTheme.onSurface
        }
    }

    Column {
        width: parent.width
        spacing: 4

        Label {
            objectName: "loginTitle"
            text: ShellTexts.lx("登录")
            font.pixelSize: ShellTexts.px(24)
            font.weight: Font.Bold
            color: ShellTheme.onSurface
        }

        Label {
            text: ShellTexts.lx("登录后继续")
            font.pixelSize: ShellTexts.px(14)
            color: ShellTheme.onSurfaceVariant
        }
    }

    EmailAddressInput {
        id: emailInput

        objectName: "email"
        width: parent.width
        label: ShellTexts.lx("邮箱")
        onSubmitted: form.submit()
    }

    XInput {
        id: passwordInput

        objectName: "password"
        width: parent.width
        label: ShellTexts.lx("密码")
        icon: "lock"
        obscure: true
        toggle: true
        keyboard: "visiblePassword"
        filter: ShellForms.Ascii
        onSubmitted: form.submit()
    }

    ShellButton {
        id: loginButton

        objectName: "login"
        width: parent.width
        height: 50
        enabled: !form.busy
        busy: form.busy
        text: ShellTexts.lx("登录")
        onClicked: form.submit()
    }

    RowLayout {
        width: parent.width

        Button {
            objectName: "register"
            font.pixelSize: ShellTexts.px(14)
            font.capitalization: Font.MixedCase
            flat: true
            Material.foreground: ShellTheme.brandTextColor
            text: ShellTexts.lx("注册")
            onClicked: form.register()
        }

        Item {
            Layout.fillWidth: true
        }

        Button {
            objectName: "forgotPassword"
            font.pixelSize: ShellTexts.px(14)
            font.capitalization: Font.MixedCase
            flat: true
            Material.foreground: ShellTheme.brandTextColor
            text: ShellTexts.lx("找回密码")
            onClicked: form.forgotPassword()
        }
    }
}
