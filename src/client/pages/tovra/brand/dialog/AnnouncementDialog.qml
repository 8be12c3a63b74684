import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// One service notice in the dialog frame. Its texts are the service's and
// are shown as written. It finishes with true for "今日不再提示", false for
// "关闭" and undefined when dismissed; "查看详情" (only with an address) gives
// the trimmed address (addressOpened) and leaves the dialog open.
TovraDialogFrame {
    id: dialog

    // A GatewayNotice as a map: {title, content, url}.
    property var notice: ({})
    // "查看详情" was pressed, for the address text.
    signal addressOpened(string address)
    readonly property string address: (notice && notice.url ? String(notice.url) : "").trim()

    iconName: "campaign"
    accentColor: "#2563EB"
    title: "公告"
    maxWidth: 430
    bodyMaxHeight: 560

    NoticeBody {
        objectName: "noticeBody"
        title: dialog.notice && dialog.notice.title ? String(dialog.notice.title) : ""
        content: NoticeContent.plain(dialog.notice && dialog.notice.content ? String(dialog.notice.content) : "")
    }

    actions: [
        Button {
            objectName: "noticeDetails"
            font.pixelSize: ShellTexts.px(14)
            visible: dialog.address.length > 0
            flat: true
            text: "查看详情"
            onClicked: dialog.addressOpened(dialog.address)
        },
        Button {
            objectName: "noticeSnooze"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            text: "今日不再提示"
            onClicked: dialog.finish(true)
        },
        ShellButton {
            objectName: "noticeClose"
            implicitHeight: 44
            text: "关闭"
            onClicked: dialog.finish(false)
        }
    ]
}
