import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth

// The registration (mode 0) and password-reset (mode 1) dialog on the glass
// surface: e-mail, the e-mail code with its send button when one is needed,
// the password twice and, for a registration, the invite code. The form
// (AuthFlowForm) checks and sends; a success closes the dialog with true,
// any other close gives undefined and stops the countdown with the form.
TovraModalDialog {
    id: dialog

    // The shell's session, which sends what the form asks.
    required property QtObject session
    property int mode: 0
    property bool emailVerify: true
    property bool inviteForce: false
    // The registration settings are still being read: the dialog is open,
    // its form waits under a progress ring.
    property bool loading: false
    readonly property alias form: form
    readonly property string title: form.isRegister ? ShellTexts.lx("注册账号") : ShellTexts.lx("找回密码")

    width: Math.min(500, Math.max(0, viewWidth - 48))
    height: Math.min(Math.max(320, viewHeight - 48), surface.topPadding + surface.bottomPadding + header.height
                     + 16 + bodyColumn.implicitHeight + 16 + submitButton.height)

    AuthFlowForm {
        id: form

        session: dialog.session
        mode: dialog.mode
        emailVerify: dialog.emailVerify
        inviteForce: dialog.inviteForce
        onSucceeded: dialog.finish(true)
    }

    contentItem: TovraLiquidDialogSurface {
        id: surface

        objectName: "authSurface"
        radius: 26
        leftPadding: 22
        topPadding: 20
        rightPadding: 22
        bottomPadding: 20
        backdrop: dialog.backdrop

        Item {
            id: header

            width: parent.width
            height: 48

            SubtleIconBox {
                id: badge

                objectName: "authBadge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                iconName: form.isRegister ? "person_add" : "lock_reset"
            }

            Column {
                anchors.left: badge.right
                anchors.leftMargin: 14
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter

                Label {
                    objectName: "authTitle"
                    width: parent.width
                    text: dialog.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: ShellTexts.px(20)
                    font.weight: Font.Bold
                    color: ShellTheme.onSurface
                }

                Label {
                    objectName: "authSubtitle"
                    width: parent.width
                    text: form.isRegister ? ShellTexts.lx("填写邮箱并设置密码") : ShellTexts.lx("验证邮箱后重置密码")
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(13)
                    color: ShellTheme.onSurfaceVariant
                }
            }

            RoundIconButton {
                id: closeButton

                objectName: "authClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                tooltip: ShellTexts.lx("关闭")
                pressAction: () => dialog.finish(undefined)
            }
        }

        Flickable {
            id: bodyScroller

            objectName: "authBody"
            y: header.height + 16
            width: parent.width
            height: Math.max(0, dialog.height - surface.topPadding - surface.bottomPadding - header.height - 16
                                - 16 - submitButton.height)
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            visible: !dialog.loading
            ScrollBar.vertical: ShellScrollBar {}

            Column {
                id: bodyColumn

                width: bodyScroller.width
                spacing: 12

                EmailAddressInput {
                    id: emailInput

                    objectName: "authEmail"
                    width: parent.width
                    label: ShellTexts.lx("邮箱")
                }

                RowLayout {
                    objectName: "codeRow"
                    width: parent.width
                    visible: form.needsCode
                    spacing: 10

                    XInput {
                        id: codeInput

                        objectName: "authCode"
                        Layout.fillWidth: true
                        label: ShellTexts.lx("邮箱验证码")
                        icon: "verified"
                        keyboard: "visiblePassword"
                        filter: ShellForms.Ascii
                    }

                    // Centred on the 56-pixel field beside it.
                    ShellButton {
                        objectName: "sendCode"
                        Layout.preferredHeight: 54
                        Layout.preferredWidth: 92
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 1
                        outlined: true
                        busy: form.sendingCode
                        busySize: 16
                        enabled: !form.sendingCode && form.cooldown <= 0
                        text: form.cooldown > 0 ? form.cooldown + "s" : ShellTexts.lx("发送")
                        onClicked: form.sendCode(emailInput.text)
                    }
                }

                XInput {
                    id: passwordInput

                    objectName: "authPassword"
                    width: parent.width
                    label: form.isRegister ? ShellTexts.lx("密码") : ShellTexts.lx("新密码")
                    icon: "lock"
                    obscure: true
                    toggle: true
                    keyboard: "visiblePassword"
                    filter: ShellForms.Ascii
                }

                XInput {
                    id: confirmInput

                    objectName: "authConfirm"
                    width: parent.width
                    label: ShellTexts.lx("确认密码")
                    icon: "lock"
                    obscure: true
                    toggle: true
                    keyboard: "visiblePassword"
                    filter: ShellForms.Ascii
                }

                XInput {
                    id: inviteInput

                    objectName: "authInvite"
                    width: parent.width
                    visible: form.isRegister
                    label: ShellTexts.lx("邀请码")
                    hint: form.inviteForce ? ShellTexts.lx("必填") : ShellTexts.lx("选填")
                    icon: "card_giftcard"
                    keyboard: "visiblePassword"
                    filter: ShellForms.Ascii
                }
            }
        }

        BusyIndicator {
            objectName: "authLoading"
            x: (parent.width - width) / 2
            y: bodyScroller.y + (bodyScroller.height - height) / 2
            width: 36
            height: 36
            padding: 0
            Material.accent: ShellTheme.primary
            visible: dialog.loading
            running: visible
        }

        ShellButton {
            id: submitButton

            objectName: "authSubmit"
            y: bodyScroller.y + bodyScroller.height + 16
            width: parent.width
            height: 48
            enabled: !form.submitting && !dialog.loading
            busy: form.submitting
            text: dialog.title
            onClicked: form.submit(emailInput.text, passwordInput.text, confirmInput.text,
                                   form.needsCode ? codeInput.text : "", form.isRegister ? inviteInput.text : "")
        }
    }
}
