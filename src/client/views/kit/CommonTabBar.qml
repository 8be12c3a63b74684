import QtQuick
import Tovra.Views

// The segmented tab bar (CommonTabBarControl) with one accessibility node
// per segment: selected while it carries the selected value; its press
// action chooses the value unless it is disabled.
CommonTabBarControl {
    id: control

    Repeater {
        model: control.count

        Item {
            required property int index
            readonly property var segment: control.segmentModel[index] || ({})

            x: segment.x || 0
            y: segment.y || 0
            width: segment.width || 0
            height: segment.height || 0
            Accessible.role: Accessible.PageTab
            Accessible.name: segment.label || ""
            Accessible.selectable: true
            Accessible.selected: segment.selected === true
            Accessible.onPressAction: control.activate(index)
        }
    }
}
