import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// Shows the client's dialogs over the content it fills: what lies behind
// blurred (`backdrop`), a black barrier at 38 % ("Dismiss") and the
// CommonDialog with the message and its buttons, the last opened on top. A
// barrier tap or Escape closes a dismissible dialog with no answer. A dialog
// fades and grows in over 150 ms and fades out over 75 ms once answered.
// While one is shown the layer holds the keyboard, so nothing under it (a
// popup's own Escape, a shortcut, the field the user typed in) sees a key:
// the top dialog's button takes the focus as it opens (its filled one, or,
// where that one is a danger, the one beside it), Tab and Shift+Tab go round
// its buttons, Enter and Space press the focused one, Escape dismisses it
// where it may be dismissed. The focus goes back where it was once the last
// has closed.
FocusScope {
    id: root

    property alias host: host
    property color primaryColor: "#52648A"
    readonly property color errorColor: Material.theme === Material.Dark ? "#FFB4AB" : "#BA1A1A"
    readonly property bool showing: host.dialogs.length > 0
    // While a dialog shows, the keys' focus stays inside the layer: nothing
    // that walks the chain of Tab (past what is not yet seen) leaves it.
    readonly property bool keyFence: showing
    property Item focusBefore: null
    // Drawn under each dialog's barrier over the whole layer: the blur of
    // what lies behind, which the layer's owner knows (none: no blur).
    property Component backdrop: null
    // Whether that blur may be drawn: not while something the blurred
    // picture does not hold lies under the layer (a window's popup, such as
    // a shell dialog), which must stay in sight, dimmed, under the message.
    property bool blurBehind: true
    // The soft shadow under each dialog's frame (see CommonDialog.shadow),
    // drawn the way the layer's owner draws shadows (none: no shadow).
    property Component frameShadow: null
    // The text scale the client renders at, for the dialogs' texts.
    property real textScale: 1
    // Above the popups it would stand in the way of their input while it
    // shows nothing.
    visible: showing || shownDialogs.count > 0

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

    // Whether the keyboard is still the layer's (a button of a dialog may
    // hold it, or nothing once that button has gone).
    function holdsKeyboard() {
        for (let item = Window.activeFocusItem; item; item = item.parent)
            if (item === root)
                return true;
        return Window.activeFocusItem === null;
    }
    // The keys come to the layer once it is shown: an item not yet visible
    // takes no keys, and which of `showing` and `visible` follows the
    // dialogs first is not fixed.
    function takeKeys() {
        if (!showing || !visible)
            return;
        if (!holdsKeyboard()) {
            focusBefore = Window.activeFocusItem;
            root.forceActiveFocus();
        }
        focusTop();
    }
    onVisibleChanged: takeKeys()
    onShowingChanged: {
        if (showing) {
            takeKeys();
        } else {
            const back = focusBefore;
            focusBefore = null;
            if (back && back.visible && holdsKeyboard())
                back.forceActiveFocus();
        }
    }
    // The entry of the dialog on top (the last opened that is not leaving).
    function topEntry() {
        for (let i = dialogRepeater.count - 1; i >= 0; --i) {
            const entry = dialogRepeater.itemAt(i);
            if (entry && !entry.leaving)
                return entry;
        }
        return null;
    }
    // A dialog that comes on top takes the keys at its default button.
    function focusTop() {
        const entry = topEntry();
        if (entry && holdsKeyboard())
            entry.focusDefault();
    }
    // Tab and Shift+Tab go round the top dialog's buttons, left to right.
    function moveFocus(forward) {
        const entry = topEntry();
        if (!entry)
            return;
        const buttons = entry.buttons().filter(b => b.enabled && b.visible);
        if (buttons.length === 0)
            return;
        const at = buttons.indexOf(Window.activeFocusItem);
        const next = at < 0 ? (forward ? 0 : buttons.length - 1)
                            : (at + (forward ? 1 : buttons.length - 1)) % buttons.length;
        buttons[next].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }
    // Enter presses the focused button of the top dialog, as Space does.
    function pressFocused() {
        const entry = topEntry();
        const focused = Window.activeFocusItem;
        if (entry && entry.buttons().indexOf(focused) >= 0 && focused.enabled)
            focused.clicked();
    }

    // While a dialog shows, every key is its own: no shortcut under it
    // fires, and what the dialog does not use goes nowhere.
    Keys.onShortcutOverride: (event) => { event.accepted = root.showing }
    Keys.onPressed: (event) => {
        if (!root.showing)
            return;
        event.accepted = true;
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0;
        if (event.key === Qt.Key_Escape) {
            host.barrierTapped(host.dialogs[host.dialogs.length - 1].id);
        } else if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && plain) {
            moveFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier));
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                   && plain && !event.isAutoRepeat) {
            pressFocused();
        }
    }
    Keys.onReleased: (event) => { event.accepted = root.showing }

    Repeater {
        id: dialogRepeater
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
            Component.onCompleted: {
                enter.start();
                root.focusTop();
            }
            onLeavingChanged: {
                if (leaving) {
                    enter.stop();
                    exit.start();
                    root.focusTop();
                }
            }

            // Its buttons as laid out, left to right (the row is filled
            // from its end: the last button is its first item).
            function buttons() {
                const list = [];
                for (let i = buttonRepeater.count - 1; i >= 0; --i) {
                    const button = buttonRepeater.itemAt(i);
                    if (button)
                        list.push(button);
                }
                return list;
            }
            // The filled button takes the keys, or, where it is a danger,
            // the first other one: a stray Enter never confirms a danger.
            function focusDefault() {
                const list = buttons();
                const kinds = entry.modelData.buttons;
                let chosen = -1;
                for (let i = 0; i < kinds.length; ++i)
                    if (kinds[i].filled && !kinds[i].danger)
                        chosen = i;
                if (chosen < 0)
                    chosen = kinds.findIndex(b => !b.danger);
                if (chosen >= 0 && list[chosen])
                    list[chosen].forceActiveFocus(Qt.OtherFocusReason);
                else
                    root.forceActiveFocus();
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
                active: root.backdrop !== null && root.blurBehind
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
                textScale: root.textScale
                iconName: entry.modelData.icon
                accentColor: entry.modelData.accent !== "" ? entry.modelData.accent : root.primaryColor
                maxWidth: entry.modelData.maxWidth
                padding: entry.modelData.padding
                shadow: root.frameShadow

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
                        font.pixelSize: Math.round(14 * root.textScale)
                    }
                }

                actions: [
                    // The row is laid out from the right: the last button first.
                    Repeater {
                        id: buttonRepeater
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
                            // A button takes Tab itself, before the layer
                            // would see it: it goes round the dialog here.
                            Keys.onTabPressed: root.moveFocus(true)
                            Keys.onBacktabPressed: root.moveFocus(false)
                        }
                    }
                ]
            }
        }
    }
}
