import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The live speed under the connect button: upload on the left, download on
// the right, each already formatted ("1.5KB/s").
Rectangle {
    id: meter

    property string upload: "0B/s"
    property string download: "0B/s"
    // The width of the screen; the panel takes at most 96 less, held between
    // 260 and 390.
    property real screenWidth: 800
    // A short page: the panel holds its two lines with less room around.
    property bool compact: false

    implicitWidth: Math.max(260, Math.min(390, screenWidth - 96))
    implicitHeight: compact ? 46 : 64
    radius: 18
    color: ShellTheme.panelColor
    border.color: ShellTheme.lineColor

    component Metric: Column {
        property string icon
        property string label
        property string value
        spacing: 2
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.icon + " " + parent.label
            color: ShellTheme.onSurfaceVariant
            font.pixelSize: ShellTexts.px(12)
        }
        Label {
            objectName: "speedValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.value
            color: ShellTheme.onSurface
            font.pixelSize: ShellTexts.px(16)
            font.bold: true
        }
    }

    Metric {
        objectName: "uploadMetric"
        anchors.verticalCenter: parent.verticalCenter
        x: (meter.width / 2 - width) / 2
        icon: "\u2191"
        label: ShellTexts.tx("上传", "Up")
        value: meter.upload
    }
    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: parent.height - (meter.compact ? 16 : 24)
        color: ShellTheme.lineColor
    }
    Metric {
        objectName: "downloadMetric"
        anchors.verticalCenter: parent.verticalCenter
        x: meter.width / 2 + (meter.width / 2 - width) / 2
        icon: "\u2193"
        label: ShellTexts.tx("下载", "Down")
        value: meter.download
    }
}
