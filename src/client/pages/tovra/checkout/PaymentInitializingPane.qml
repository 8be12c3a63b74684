import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// While the embedded browser starts: the logo, a spinner and a line.
Item {
    Column {
        anchors.centerIn: parent
        spacing: 14

        TovraLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 58
            padding: 9
        }

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30
            running: parent.visible
        }

        Label {
            objectName: "initializingText"
            font.pixelSize: ShellTexts.px(14)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "正在打开内嵌支付页..."
            color: ShellTheme.onSurfaceVariant
        }
    }
}
