import QtQuick
import Tovra.Pages.Brand

// The ring around whatever the keys brought the focus to (Tab, Backtab):
// one for the whole window, drawn over the pages and the dialogs, so every
// control that takes the focus shows it the same way and no list's clip
// cuts it. It follows the item as it scrolls; a press anywhere takes it away
// (KeyFocus, which also keeps Tab to what is seen and brings it into view).
// Place one anywhere in the window; a control whose focus lies on an inner
// item names the item the ring goes around with `focusRingTarget`.
Item {
    id: ring

    readonly property KeyFocus keys: keyFocus

    KeyFocus {
        id: keyFocus
        window: ring.Window.window
    }

    Item {
        // Over the window's popup layer, where the dialogs lie.
        parent: keyFocus.layer
        z: 2000000
        x: keyFocus.clipRect.x
        y: keyFocus.clipRect.y
        width: keyFocus.clipRect.width
        height: keyFocus.clipRect.height
        clip: true
        visible: keyFocus.target !== null && keyFocus.targetRect.width > 0

        Rectangle {
            objectName: "focusRing"
            readonly property KeyFocus keys: keyFocus
            x: keyFocus.targetRect.x - keyFocus.ringGap - parent.x
            y: keyFocus.targetRect.y - keyFocus.ringGap - parent.y
            width: keyFocus.targetRect.width + 2 * keyFocus.ringGap
            height: keyFocus.targetRect.height + 2 * keyFocus.ringGap
            radius: keyFocus.targetRadius
            color: "transparent"
            border.width: 2
            border.color: ShellTheme.brandGreen
        }
    }
}
