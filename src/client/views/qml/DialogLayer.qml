import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// Shows the client's dialogs over the content it fills: a black barrier at
// 38 % ("Dismiss") and the CommonDialog with the message and its buttons,
// the last opened on top. A barrier tap closes a dismissible dialog with no
// answer.
Item {
    id: root

    property alias host: host
    property color primaryColor: "#52648A"
    // The text scale the client renders at, for the dialogs' texts.
    property real textScale: 1

    DialogHost {
        id: host
    }

    Repeater {
        model: host.dialogs
        delegate: Item {
            id: entry
            required property var modelData
            anchors.fill: parent
            opacity: 0
            Component.onCompleted: enter.start()

            ParallelAnimation {
                id: enter
                NumberAnimation { target: entry; property: "opacity"; from: 0; to: 1; duration: 150 }
                NumberAnimation { target: dialog; property: "scale"; from: 0.8; to: 1; duration: 150; easing.type: Easing.OutCubic }
            }

            Rectangle {
                objectName: "dialogBarrier"
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.38)
                Accessible.name: "Dismiss"
                MouseArea {
                    anchors.fill: parent
                    onClicked: host.barrierTapped(entry.modelData.id)
                }
            }

            // Taps on the dialog stay on it.
            MouseArea {
                x: dialog.x
                y: dialog.y
                width: dialog.width
                height: dialog.height
            }

            CommonDialog {
                id: dialog
                objectName: "commonDialog"
                anchors.centerIn: parent
                viewWidth: root.width
                viewHeight: root.height
                title: entry.modelData.title
                primaryColor: root.primaryColor
                textScale: root.textScale
                iconName: entry.modelData.icon
                accentColor: entry.modelData.accent !== "" ? entry.modelData.accent : root.primaryColor
                maxWidth: entry.modelData.maxWidth
                padding: entry.modelData.padding

                TextEdit {
                    objectName: "dialogBody"
                    width: Math.min(340, dialog.contentArea.width)
                    text: entry.modelData.body
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: dialog.Material.foreground
                    font.pixelSize: Math.round(14 * root.textScale)
                }

                actions: [
                    // The row is laid out from the right: the last button first.
                    Repeater {
                        model: entry.modelData.buttons.slice().reverse()
                        delegate: Button {
                            required property var modelData
                            required property int index
                            objectName: "dialogButton"
                            text: modelData.label
                            font.capitalization: Font.MixedCase
                            font.pixelSize: Math.round(14 * root.textScale)
                            flat: !modelData.filled
                            highlighted: modelData.filled
                            // Red for a danger; otherwise the frame's own (reset).
                            Material.accent: modelData.danger ? "#E5484D" : undefined
                            onClicked: host.answer(entry.modelData.id, entry.modelData.buttons.length - 1 - index)
                        }
                    }
                ]
            }
        }
    }
}
