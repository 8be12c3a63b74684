import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// Shows the client's dialogs over the content it fills: a black barrier at
// 38 % ("Dismiss") and the CommonDialog with the message and its buttons,
// the last opened on top. A barrier tap or Escape closes a dismissible
// dialog with no answer. While one is shown the layer holds the keyboard,
// so nothing under it (a popup's own Escape among them) sees a key; the
// focus goes back where it was once the last has closed.
FocusScope {
    id: root

    property alias host: host
    property color primaryColor: "#52648A"
    readonly property color errorColor: Material.theme === Material.Dark ? "#FFB4AB" : "#BA1A1A"
    readonly property bool showing: host.dialogs.length > 0
    property Item focusBefore: null

    DialogHost {
        id: host
    }

    // Whether the keyboard is still the layer's (a button of a dialog may
    // hold it, or nothing once that button has gone).
    function holdsKeyboard() {
        for (let item = Window.activeFocusItem; item; item = item.parent)
            if (item === root)
                return true;
        return Window.activeFocusItem === null;
    }
    onShowingChanged: {
        if (showing) {
            if (!holdsKeyboard())
                focusBefore = Window.activeFocusItem;
            root.forceActiveFocus();
        } else {
            const back = focusBefore;
            focusBefore = null;
            if (back && back.visible && holdsKeyboard())
                back.forceActiveFocus();
        }
    }
    // A shown dialog keeps Escape from the shortcuts under it.
    Keys.onShortcutOverride: (event) => { event.accepted = root.showing && event.key === Qt.Key_Escape }
    Keys.onEscapePressed: (event) => {
        if (root.showing)
            host.barrierTapped(host.dialogs[host.dialogs.length - 1].id);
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
                iconName: entry.modelData.icon
                accentColor: entry.modelData.accent !== "" ? entry.modelData.accent : root.primaryColor
                maxWidth: entry.modelData.maxWidth
                padding: entry.modelData.padding

                TextEdit {
                    objectName: "dialogBody"
                    width: Math.min(340, dialog.contentArea.width)
                    // A styled body is rich text made from escaped pieces.
                    text: entry.modelData.styled
                          ? host.styledBody(entry.modelData.id, root.primaryColor, root.errorColor,
                                            Qt.rgba(color.r, color.g, color.b, 0.6))
                          : entry.modelData.body
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: entry.modelData.styled ? TextEdit.RichText : TextEdit.PlainText
                    color: dialog.Material.foreground
                    font.pixelSize: 14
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
