import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// Shows the client's dialogs over the content it fills: what lies behind
// blurred (`backdrop`), a black barrier at 38 % ("Dismiss") and the
// CommonDialog with the message and its buttons, the last opened on top. A
// barrier tap closes a dismissible dialog with no answer. A dialog fades
// and grows in over 150 ms and fades out over 75 ms once answered.
Item {
    id: root

    property alias host: host
    property color primaryColor: "#52648A"
    // Drawn under each dialog's barrier over the whole layer: the blur of
    // what lies behind, which the layer's owner knows (none: no blur).
    property Component backdrop: null

    DialogHost {
        id: host
        onDialogsChanged: root.follow()
    }

    // The dialogs shown, the leaving ones still fading out among them: each
    // keeps its delegate while others come and go.
    ListModel {
        id: shownDialogs
    }
    // id -> the host's entry, kept until its dialog has faded out.
    property var entries: ({})

    function follow() {
        const open = host.dialogs;
        const ids = open.map(d => d.id);
        for (let i = 0; i < shownDialogs.count; ++i) {
            if (ids.indexOf(shownDialogs.get(i).dialogId) < 0)
                shownDialogs.setProperty(i, "leaving", true);
        }
        for (const d of open) {
            if (entries[d.id] !== undefined)
                continue;
            entries[d.id] = d;
            shownDialogs.append({ dialogId: d.id, leaving: false });
        }
    }
    function gone(id) {
        for (let i = 0; i < shownDialogs.count; ++i) {
            if (shownDialogs.get(i).dialogId === id) {
                shownDialogs.remove(i);
                break;
            }
        }
        delete entries[id];
    }

    Repeater {
        model: shownDialogs
        delegate: Item {
            id: entry
            required property int dialogId
            required property bool leaving
            readonly property var modelData: root.entries[dialogId]
            anchors.fill: parent
            opacity: 0
            // A leaving dialog takes no more taps.
            enabled: !leaving
            Component.onCompleted: enter.start()
            onLeavingChanged: {
                if (leaving) {
                    enter.stop();
                    exit.start();
                }
            }

            ParallelAnimation {
                id: enter
                NumberAnimation { target: entry; property: "opacity"; from: 0; to: 1; duration: 150 }
                NumberAnimation { target: dialog; property: "scale"; from: 0.8; to: 1; duration: 150; easing.type: Easing.OutCubic }
            }
            SequentialAnimation {
                id: exit
                NumberAnimation { target: entry; property: "opacity"; to: 0; duration: 75 }
                ScriptAction { script: root.gone(entry.dialogId) }
            }

            Loader {
                objectName: "dialogBackdrop"
                anchors.fill: parent
                active: root.backdrop !== null
                sourceComponent: root.backdrop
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
                iconName: entry.modelData.icon
                accentColor: entry.modelData.accent !== "" ? entry.modelData.accent : root.primaryColor
                maxWidth: entry.modelData.maxWidth
                padding: entry.modelData.padding

                // The message: 340 wide, at most 260 high (less when the
                // dialog has less room), scrolling beyond.
                Flickable {
                    id: message
                    objectName: "dialogMessage"
                    width: Math.min(340, dialog.contentArea.width)
                    height: Math.min(messageText.implicitHeight, 260, dialog.contentMaxHeight)
                    contentWidth: width
                    contentHeight: messageText.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    ScrollBar.vertical: CommonScrollBar {}

                    TextEdit {
                        id: messageText
                        objectName: "dialogBody"
                        width: message.width
                        text: entry.modelData.body
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: dialog.Material.foreground
                        font.pixelSize: 14
                    }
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
