import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store

// The store while its first plans load: a spinner and two lines on a panel.
SurfacePanel {
    id: state

    padding: 18
    width: Math.min(360, parent ? parent.width : 360)

    Row {
        width: parent.width
        spacing: 14

        BusyIndicator {
            objectName: "loadingSpinner"
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            padding: 0
            running: state.visible
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 26 - parent.spacing
            spacing: 3

            Label {
                objectName: "loadingTitle"
                font.pixelSize: ShellTexts.px(14)
                width: parent.width
                text: ShellTexts.tx("正在加载套餐", "Loading plans")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: 800
                color: ShellTheme.onSurface
            }

            Label {
                width: parent.width
                text: ShellTexts.tx("网络较慢时请稍等片刻", "Please wait a moment")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: ShellTexts.px(12)
                font.weight: 600
                color: ShellTheme.onSurfaceVariant
            }
        }
    }
}
