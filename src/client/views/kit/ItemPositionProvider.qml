import QtQuick

// Tells the rows inside it their place in a block of joined rows (an
// ItemPosition value, -1 for none), so that a row rounds only the block's
// outer corners. A row finds the nearest one above it; it follows a change of
// `position`, and only a different value is a change.
//
//   ItemPositionProvider { position: Enums.ItemPosition.start; DecorationListItem {} }
Item {
    id: provider

    readonly property bool isItemPositionProvider: true
    property int position: -1

    readonly property Item child: children.length > 0 ? children[0] : null

    implicitWidth: child ? child.implicitWidth : 0
    implicitHeight: child ? child.implicitHeight : 0

    onChildChanged: if (child) child.anchors.fill = provider

    // The nearest provider above the item, or null.
    function of(item) {
        for (let at = item ? item.parent : null; at; at = at.parent)
            if (at.isItemPositionProvider === true)
                return at
        return null
    }
}
