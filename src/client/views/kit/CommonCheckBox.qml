import QtQuick
import QtQuick.Controls

// The selection box of the joined rows: shows `value` and reports a tap
// through `changed` with the new value; `isCircle` draws it round.
CheckBox {
    id: box

    property bool value: false
    property bool isCircle: false

    signal changed(bool value)

    checked: value
    onToggled: {
        const next = checked
        // The owner decides: the box shows `value` again until it changes.
        checked = Qt.binding(function () { return box.value })
        box.changed(next)
    }

    Binding {
        target: box.indicator
        when: box.isCircle && box.indicator !== null
        property: "radius"
        value: box.indicator ? box.indicator.width / 2 : 0
        restoreMode: Binding.RestoreNone
    }
}
