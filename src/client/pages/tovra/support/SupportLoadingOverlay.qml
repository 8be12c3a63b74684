import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Support

// On the panel colour, centred: the logo, a ring showing the progress (or
// spinning before any) and the connecting text.
Rectangle {
    id: overlay

    property int progress: 0

    color: ShellTheme.panelColor

    Column {
        anchors.centerIn: parent
        spacing: 14

        TovraLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 58
            padding: 9
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30

            BusyIndicator {
                objectName: "overlaySpinner"
                anchors.fill: parent
                visible: overlay.progress <= 0
                running: visible
            }

            // The determinate ring: a track and the arc of the progress.
            Canvas {
                id: ring

                objectName: "overlayProgress"
                anchors.fill: parent
                visible: overlay.progress > 0
                readonly property real fraction: Math.max(0, Math.min(1, overlay.progress / 100))
                readonly property color colour: ShellTheme.brandGreen
                onFractionChanged: requestPaint()
                onColourChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    ctx.lineWidth = 3;
                    ctx.strokeStyle = Qt.rgba(colour.r, colour.g, colour.b, 0.18);
                    ctx.beginPath();
                    ctx.arc(width / 2, height / 2, width / 2 - 2, 0, 2 * Math.PI);
                    ctx.stroke();
                    ctx.strokeStyle = colour;
                    ctx.beginPath();
                    ctx.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI);
                    ctx.stroke();
                }
            }
        }

        Label {
            objectName: "overlayText"
            font.pixelSize: ShellTexts.px(14)
            anchors.horizontalCenter: parent.horizontalCenter
            text: ShellTexts.tx("正在连接在线客服...", "Connecting support...")
            color: ShellTheme.onSurfaceVariant
        }
    }
}
