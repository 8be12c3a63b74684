import QtQuick
import Tovra.Pages.Brand

// The hairline between the rows of a section: 74 in from the start, 22 from
// the end.
Item {
    width: parent ? parent.width : 0
    height: 1

    Rectangle {
        x: 74
        width: Math.max(0, parent.width - 74 - 22)
        height: 1
        color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.58)
    }
}
