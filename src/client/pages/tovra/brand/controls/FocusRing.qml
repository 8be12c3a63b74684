import QtQuick
import Tovra.Pages.Brand

// Where the keys go once the keys moved them there (Tab, Backtab): a ring
// just outside the control's shape. A click shows none, since the pointer
// already tells where it went. Placed in the control (or its background),
// which it fills; give it the control's corner radius.
Rectangle {
    // Whether the keys brought the focus: Control.visualFocus, or the same
    // test on a text item's focus reason (see FocusRing.byKeys).
    property bool shown: false
    property real gap: 3

    // Whether a focus reason is one the keys give.
    function byKeys(reason) {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason;
    }

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -gap
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: ShellTheme.brandGreen
    visible: shown
}
