import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth
import Tovra.Pages.Home
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Settings
import Tovra.Pages.Checkout
import Tovra.Pages.AccountPage
import Tovra.Pages

// One page entry of the sidebar: an icon tile and, when wide, the label. The
// selected entry is filled with a brand-green tint and its tile lifts off on
// glass; both changes ease in. Narrow, the label moves into the tooltip.
Item {
    id: entry

    // A "Material Icons" glyph name.
    property string icon
    property string label
    property bool selected: false
    property bool wide: true

    // The whole entry was tapped, selected or not.
    signal tapped

    readonly property string toolTipText: wide ? "" : label
    readonly property color foreground: selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
    // How far the entry is selected, from 0 to 1. Only the selection eases:
    // the colours are mixed from the theme's current ones, so a theme that
    // changes (the run's theme arriving just after the frame was built, on a
    // dark start) recolours the tile at once instead of easing it from the
    // other theme's colour.
    property real selection: selected ? 1 : 0
    Behavior on selection { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // `from` at 0, `to` at 1, and the colour between.
    function mix(from, to, t) {
        if (t <= 0)
            return from
        if (t >= 1)
            return to
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                       from.a + (to.a - from.a) * t)
    }

    implicitWidth: wide ? 168 : 54
    // The entry's box and a gap of 7 below it.
    implicitHeight: box.height + 7

    // The keys reach every page: Tab stops here, Space (or Enter) taps.
    activeFocusOnTab: true
    readonly property Item focusRingTarget: box
    Keys.onSpacePressed: entry.tapped()
    Accessible.role: Accessible.PageTab
    Accessible.name: entry.label
    Accessible.selected: entry.selected
    Accessible.onPressAction: entry.tapped()

    Rectangle {
        id: box

        objectName: "navBox"
        width: entry.width
        height: 52
        radius: 18
        color: entry.mix(ShellTheme.atOpacity(ShellTheme.brandGreen, 0), ShellTheme.atOpacity(ShellTheme.brandGreen, 0.12),
                         entry.selection)
        // Kept 1 wide and faded with the fill, so the box never jumps.
        border.width: 1
        border.color: color

        ShellBoxShadow {
            anchors.fill: tile
            radius: tile.radius
            recipe: ShellTheme.microShadow
            opacity: entry.selection
        }

        Rectangle {
            id: tile

            objectName: "navTile"
            x: entry.wide ? 12 : (box.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 13
            color: entry.mix(ShellTheme.atOpacity(ShellTheme.fieldColor, 0),
                             ShellTheme.atOpacity(ShellTheme.glassFillColor, 0.72), entry.selection)

            Text {
                objectName: "navIcon"
                anchors.centerIn: parent
                font.family: "Material Icons"
                font.pixelSize: 21
                text: entry.icon
                color: entry.foreground
            }
        }

        Text {
            objectName: "navLabel"
            visible: entry.wide
            anchors.left: tile.right
            anchors.leftMargin: 13
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: ShellTexts.px(15)
            font.weight: entry.selected ? Font.DemiBold : Font.Medium
            color: entry.foreground
            text: entry.label
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        MouseArea {
            id: pointer

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: entry.tapped()
        }
    }

    ToolTip.text: toolTipText
    ToolTip.visible: toolTipText.length > 0 && (pointer.containsMouse || entry.activeFocus)
    ToolTip.delay: 500
}
