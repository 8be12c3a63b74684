import QtQuick
import Tovra.Pages.Brand
import Tovra.Views

// The scroll bar of every vertical scroll area of the shell: the kit's bar,
// 6 wide and fully rounded, shown while scrolling or under the mouse, in the
// shell's muted ink. Attached to a ScrollView it lies along the right edge
// of the view's content, as on a Flickable.
CommonScrollBar {
    // A ScrollView leaves a bar it is given where it is; a Flickable lays
    // its own out, at the same place.
    x: parent ? parent.width - width : 0
    y: 0
    height: parent ? parent.height : 0
    ink: ShellTheme.onSurfaceVariant
}
