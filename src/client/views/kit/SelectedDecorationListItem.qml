import QtQuick
import Tovra.Views

// A joined row with a round selection box at its end. While a selection is
// in progress in the list (`isSelecting`), a tap anywhere on the row toggles
// its selection; otherwise it opens the row (`pressed`).
//
//   SelectedDecorationListItem { isSelected: picked; isSelecting: any
//       title: Label { text: "a.com" }; onSelected: toggle(); onPressed: edit() }
DecorationListItem {
    id: item

    property bool isSelecting: false
    readonly property alias checkBox: box

    signal selected()

    leftPadding: 16
    trailing: CommonCheckBox {
        id: box
        objectName: "selectionBox"
        value: item.isSelected
        isCircle: true
        onChanged: item.selected()
    }

    // The row's tap: a toggle while selecting, else the row's own action.
    tapAction: function () {
        if (item.isSelecting)
            item.selected()
        else
            item.pressed()
    }
}
