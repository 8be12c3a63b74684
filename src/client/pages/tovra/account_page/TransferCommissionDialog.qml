import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// Asks for the commission to move to the balance. `submit` is the page's
// check: it takes the typed text and answers whether the amount was taken;
// a refused amount keeps the dialog open with its text.
TovraDialogFrame {
    id: dialog

    property string available: "¥0"
    property var submit: text => false

    iconName: "swap_horiz"
    title: ShellTexts.lx("佣金划转余额")
    maxWidth: 460

    function confirm() {
        if (dialog.submit(amount.text))
            dialog.finish(true);
    }

    Column {
        width: Math.min(420, parent ? parent.width : 420)
        spacing: 10
        Label {
            objectName: "transferAvailable"
            font.pixelSize: ShellTexts.px(14)
            width: parent.width
            text: "当前可用佣金：" + dialog.available
            textFormat: Text.PlainText
            color: ShellTheme.brandTextColor
        }
        TextField {
            id: amount
            objectName: "transferAmount"
            font.pixelSize: ShellTexts.px(16)
            width: parent.width
            placeholderText: ShellTexts.lx("划转金额")
            // The style's faint hint does not read on the glass.
            placeholderTextColor: ShellTheme.onSurfaceVariant
            leftPadding: prefix.implicitWidth + 12
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onAccepted: dialog.confirm()
            Label {
                id: prefix
                font.pixelSize: ShellTexts.px(14)
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "￥ "
                color: ShellTheme.brandTextColor
            }
        }
        Label {
            width: parent.width
            text: ShellTexts.lx("划转后的余额仅用于账户消费。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: ShellTexts.px(12)
            color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.8)
        }
    }

    actions: [
        Button {
            objectName: "transferCancel"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            text: "取消"
            onClicked: dialog.finish(undefined)
        },
        ShellButton {
            objectName: "transferConfirm"
            implicitHeight: 44
            text: "确定"
            onClicked: dialog.confirm()
        }
    ]
}
