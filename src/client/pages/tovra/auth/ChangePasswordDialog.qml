import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth

// The change-password dialog: old password, new password and its
// confirmation. A confirmed change closes it with {oldPassword, newPassword};
// sending it is the caller's. Enter in any input confirms.
TovraDialogFrame {
    id: dialog

    iconName: "lock_reset"
    accentColor: "#E79A2F"
    title: ShellTexts.lx("修改密码")
    maxWidth: 470

    function submit() {
        const failed = checks.check(oldInput.text, newInput.text, confirmInput.text);
        if (failed.length > 0) {
            checks.toast(ShellTexts.lx(failed));
            return;
        }
        dialog.finish({ oldPassword: oldInput.text, newPassword: newInput.text });
    }

    ChangePasswordForm {
        id: checks
    }

    Column {
        width: Math.min(420, parent ? parent.width : 420)
        spacing: 12

        XInput {
            id: oldInput

            objectName: "oldPassword"
            width: parent.width
            label: ShellTexts.lx("旧密码")
            obscure: true
            keyboard: "visiblePassword"
            filter: ShellForms.Ascii
            onSubmitted: dialog.submit()
        }

        XInput {
            id: newInput

            objectName: "newPassword"
            width: parent.width
            label: ShellTexts.lx("新密码")
            obscure: true
            keyboard: "visiblePassword"
            filter: ShellForms.Ascii
            onSubmitted: dialog.submit()
        }

        XInput {
            id: confirmInput

            objectName: "confirmPassword"
            width: parent.width
            label: ShellTexts.lx("确认新密码")
            obscure: true
            keyboard: "visiblePassword"
            filter: ShellForms.Ascii
            onSubmitted: dialog.submit()
        }
    }

    actions: [
        Button {
            objectName: "cancelChange"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            text: ShellTexts.tx("取消", "Cancel")
            onClicked: dialog.finish(undefined)
        },
        ShellButton {
            objectName: "confirmChange"
            implicitHeight: 44
            text: ShellTexts.lx("确定修改")
            onClicked: dialog.submit()
        }
    ]
}
