// The only screen of a client whose start-up failed: the error, its stack
// trace and a button that copies both; for a failure that can pass on its
// own (another program holding the database), a button that starts again.
// Fixed English texts.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    id: root
    required property QtObject details

    title: "Init Failed"
    width: 760
    height: 620
    visible: true
    Material.theme: Material.System

    // Both colours from the one brightness the window is drawn in, so the
    // text on the error colour always reads.
    readonly property bool dark: root.color.hslLightness < 0.5
    readonly property color errorColor: dark ? "#FFB4AB" : "#BA1A1A"
    readonly property color errorTextColor: dark ? "#690005" : "#FFFFFF"
    readonly property bool hasTrace: root.details.stackTrace.trim().length > 0

    header: ToolBar {
        objectName: "titleBar"
        Material.background: root.errorColor
        Material.elevation: 0
        Label {
            objectName: "titleText"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: root.title
            color: root.errorTextColor
            font.pixelSize: 20
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width - 32
            x: 16
            y: 16
            spacing: 12

            RowLayout {
                spacing: 12
                Label {
                    text: "\u26A0"
                    color: root.errorColor
                    font.pixelSize: 32
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "The application encountered a critical error during startup and cannot continue."
                    font.bold: true
                    font.pointSize: 16
                }
            }
            Label {
                text: "Error Details:"
                font.bold: true
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: errorText.implicitHeight + 24
                radius: 8
                color: Qt.rgba(root.errorColor.r, root.errorColor.g, root.errorColor.b, 0.1)
                TextEdit {
                    id: errorText
                    objectName: "errorText"
                    anchors.fill: parent
                    anchors.margins: 12
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: root.details.error
                    font.weight: Font.DemiBold
                    color: root.Material.foreground
                }
            }
            // No trace, no section.
            Label {
                objectName: "traceLabel"
                visible: root.hasTrace
                text: "Stack Trace:"
            }
            Rectangle {
                objectName: "traceBox"
                visible: root.hasTrace
                Layout.fillWidth: true
                implicitHeight: traceText.implicitHeight + 24
                radius: 8
                color: root.Material.theme === Material.Dark ? "#1E1E1E" : "#EEEEEE"
                TextEdit {
                    id: traceText
                    objectName: "traceText"
                    anchors.fill: parent
                    anchors.margins: 12
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: root.details.stackTrace
                    font.family: "monospace"
                    font.pointSize: 12
                    color: root.Material.foreground
                }
            }
            Item {
                implicitHeight: 80
            }
        }
    }

    RoundButton {
        objectName: "retry"
        visible: root.details.canRetry
        anchors.right: copyDetails.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
        padding: 16
        Material.background: root.errorColor
        Material.foreground: root.errorTextColor
        text: "Retry"
        font.capitalization: Font.MixedCase
        onClicked: root.details.retry()
    }

    RoundButton {
        id: copyDetails
        objectName: "copyDetails"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        padding: 16
        Material.background: root.errorColor
        Material.foreground: root.errorTextColor
        text: "\u2398  Copy Details"
        // The label as written; the style would set it in capitals.
        font.capitalization: Font.MixedCase
        onClicked: {
            root.details.copyDetails()
            snackBar.show()
        }
    }

    Rectangle {
        id: snackBar
        objectName: "snackBar"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: snackText.implicitWidth + 32
        height: snackText.implicitHeight + 24
        radius: 4
        color: "#323232"
        function show() {
            visible = true
            snackTimer.restart()
        }
        Label {
            id: snackText
            anchors.centerIn: parent
            text: "Error details copied to clipboard"
            color: "white"
        }
        Timer {
            id: snackTimer
            interval: 2000
            onTriggered: snackBar.visible = false
        }
    }
}
