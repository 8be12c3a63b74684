import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// Asks before signing out: true for "退出", false for "取消", undefined when
// dismissed. Only true signs out.
TovraDialogFrame {
    id: dialog

    iconName: "logout"
    accentColor: ShellTheme.dangerRed
    title: ShellTexts.tx("退出登录", "Log Out")
    maxWidth: 460

    Label {
        objectName: "logoutBody"
        font.pixelSize: ShellTexts.px(14)
        width: Math.min(420, parent ? parent.width : 420)
        text: ShellTexts.tx("退出后需要重新登录账号。", "You need to sign in again.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        // Body text, as in the other dialogs: the red accent is the icon's
        // and the button's.
        color: ShellTheme.onSurface
    }

    actions: [
        Button {
            objectName: "logoutCancel"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            text: ShellTexts.tx("取消", "Cancel")
            onClicked: dialog.finish(false)
        },
        ShellButton {
            objectName: "logoutConfirm"
            implicitHeight: 44
            tone: ShellTheme.dangerRed
            toneInk: "white"
            text: ShellTexts.tx("退出", "Log Out")
            onClicked: dialog.finish(true)
        }
    ]
}
