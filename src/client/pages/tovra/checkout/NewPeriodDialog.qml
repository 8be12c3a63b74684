import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// Asks before the next traffic period starts early: true for "确认开启",
// false for "取消", undefined when dismissed (a tap outside). Its texts are
// shown as written.
TovraDialogFrame {
    id: dialog

    iconName: "restart_alt"
    accentColor: ShellTheme.warningAmber
    title: "提前开启下一周期"
    maxWidth: 460

    Label {
        objectName: "newPeriodBody"
        width: parent ? parent.width : implicitWidth
        text: "确认后会立即开启下一订单周期并重新计算套餐流量，当前周期剩余流量不会继续保留。"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(14)
        lineHeight: 1.45
        color: ShellTheme.onSurface
    }

    actions: [
        Button {
            objectName: "newPeriodCancel"
            flat: true
            text: "取消"
            onClicked: dialog.finish(false)
        },
        ShellButton {
            objectName: "newPeriodConfirm"
            implicitHeight: 44
            text: "确认开启"
            onClicked: dialog.finish(true)
        }
    ]
}
