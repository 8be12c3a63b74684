import QtQuick

// Marks the view inside it as the copy of a row that is being dragged in a
// reorderable list: such a row draws no outline and no divider and takes no
// taps. The mark never changes.
Item {
    id: provider

    readonly property bool isProxy: true

    readonly property Item child: children.length > 0 ? children[0] : null

    implicitWidth: child ? child.implicitWidth : 0
    implicitHeight: child ? child.implicitHeight : 0

    onChildChanged: if (child) child.anchors.fill = provider

    // The nearest provider above the item, or null.
    function of(item) {
        for (let at = item ? item.parent : null; at; at = at.parent)
            if (at.isProxy === true)
                return at
        return null
    }
}
