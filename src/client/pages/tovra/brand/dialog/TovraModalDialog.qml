import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand

// The shell's modal dialog: centred over the window with the theme's barrier
// behind it, 24 from every edge, no background or elevation of its own (the
// content draws its surface). It ends once: `finish(value)` closes it with
// that value; any other close (a tap on the barrier when `dismissible`,
// Escape, close()) gives undefined. `finished` reports the result.
//
// While it is open the keys are its own: it takes the focus as it opens (at
// `initialFocus`, or else at the first control of its Tab order), Tab and
// Shift+Tab go round its controls and never leave it, Enter presses the
// focused button as Space does, Escape closes it when `dismissible` (or
// when its closePolicy says so). Once closed, the focus goes back where it
// was before it opened.
Popup {
    id: dialog

    // Every button of a shell dialog shows its text as written, where the
    // style would set it in capitals.
    font.capitalization: Font.MixedCase

    property bool dismissible: true
    // The item the surface blurs: the shell's still backdrop while the
    // signed-in frame shows one, else the window's content, unless the
    // dialog's overlay lies inside it (a plain window), where the blur
    // would draw the dialog into itself.
    readonly property Item backdrop: {
        if (ShellEffects.backdrop !== null && parent && ShellEffects.backdrop.Window.window === parent.Window.window)
            return ShellEffects.backdrop;
        const window = parent ? parent.Window.window : null;
        if (!window || !window.contentItem)
            return null;
        for (let item = parent; item; item = item.parent)
            if (item === window.contentItem)
                return null;
        return window.contentItem;
    }
    readonly property real viewWidth: parent && parent.Window.window ? parent.Window.window.width : 0
    readonly property real windowHeight: parent && parent.Window.window ? parent.Window.window.height : 0
    // The band a window's own title bar covers at its top (none in a window
    // without one): the dialog lies in the window under it, so the title
    // bar's controls stay in reach while it is open.
    readonly property real titleBand: {
        const window = parent ? parent.Window.window : null;
        return window && typeof window.titleBarHeight === "number" ? Math.max(0, window.titleBarHeight) : 0;
    }
    readonly property real viewHeight: Math.max(0, windowHeight - titleBand)
    property var result: undefined
    property bool ended: false
    // The item that takes the keys as the dialog opens; none: the first
    // control of its Tab order.
    property Item initialFocus: null
    // Where the focus was before the dialog opened: it goes back there.
    property Item focusBefore: null
    readonly property Item focusedItem: parent ? parent.Window.activeFocusItem : null
    // The button inside the dialog that has the keys, or none.
    readonly property Item focusedButton: focusedItem instanceof AbstractButton && holds(focusedItem)
                                          ? focusedItem : null

    // Whether the item lies inside the dialog.
    function holds(item) {
        for (let up = item; up; up = up.parent)
            if (up === contentItem || up === background)
                return true;
        return false;
    }
    // The dialog's first control in Tab order, or its content when it has
    // none.
    function firstControl() {
        if (!contentItem)
            return null;
        const next = contentItem.nextItemInFocusChain(true);
        return next && holds(next) ? next : contentItem;
    }
    // The frame draws this dialog's dim (ShellEffects.veiledBy): its own is
    // then left undrawn. Only over the frame's still backdrop, only for the
    // first dialog open over it, and only while a frame is shown: a dialog
    // left open as the frame goes (a sign-out) dims the window itself again.
    readonly property bool dimHandedOver: ShellEffects.veiledBy === dialog && ShellEffects.backdrop !== null

    signal finished(var result)

    function finish(value) {
        if (ended)
            return;
        result = value;
        ended = true;
        close();
    }

    parent: Overlay.overlay
    // A popup takes its style from the window it shows in, not from the
    // item that made it: the shell's theme is set on it again, or what the
    // dialog shows (its buttons, fields and spinners) would carry the
    // window's accent and brightness instead of the shell's.
    Material.theme: ShellTheme.dark ? Material.Dark : Material.Light
    Material.primary: ShellTheme.primary
    Material.accent: ShellTheme.primary
    Material.background: ShellTheme.scaffoldBackground
    Material.foreground: ShellTheme.onSurface
    // Centred in the window under the title bar's band, on whole pixels: a
    // dialog that keeps its card as a picture draws it blurred at a
    // fraction.
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Math.round(titleBand + (viewHeight - height) / 2)
    modal: true
    // Takes the keyboard when it opens, so Escape reaches it.
    focus: true
    dim: true
    margins: 24
    padding: 0
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    background: null

    Overlay.modal: Rectangle {
        objectName: "dialogBarrier"
        color: dialog.dimHandedOver ? "transparent" : ShellTheme.dialog.barrierColor
    }

    // The dim shows from the start of the opening until the start of the
    // closing, as the window's own dim of a popup does.
    onAboutToShow: {
        const before = focusedItem;
        focusBefore = before && !holds(before) ? before : null;
        if (ShellEffects.veiledBy === null && ShellEffects.backdrop !== null && backdrop === ShellEffects.backdrop)
            ShellEffects.veiledBy = dialog;
    }
    onAboutToHide: giveBackDim()
    Component.onDestruction: giveBackDim()
    function giveBackDim() {
        if (ShellEffects.veiledBy === dialog)
            ShellEffects.veiledBy = null;
    }

    // A control inside that has the keys already keeps them.
    onOpened: {
        if (focusedItem && holds(focusedItem))
            return;
        const first = initialFocus !== null ? initialFocus : firstControl();
        if (first)
            first.forceActiveFocus(Qt.PopupFocusReason);
    }

    // Enter presses the focused button, as Space does. Only while a button
    // has the keys: an input's own Enter stays the input's.
    property Shortcut enterKey: Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.opened && dialog.focusedButton !== null
        autoRepeat: false
        onActivated: {
            const button = dialog.focusedButton;
            if (button && button.enabled)
                button.clicked();
        }
    }

    onClosed: {
        // Back where the keys were, unless a control outside has taken them
        // since (the window's own item, where the popup leaves them, is none).
        const back = focusBefore;
        focusBefore = null;
        const now = focusedItem;
        if (back && back.visible && back.enabled && (!now || holds(now) || !now.activeFocusOnTab))
            back.forceActiveFocus(Qt.PopupFocusReason);
        const value = ended ? result : undefined;
        ended = true;
        finished(value);
    }
}
