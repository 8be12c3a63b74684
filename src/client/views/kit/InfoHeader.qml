import QtQuick
import QtQuick.Layouts
import Tovra.Views

// A card's header: the icon and, beside it, the label on one line (its whole
// text offered as a tooltip when cut), both in `color`.
Item {
    id: header

    // {label, icon}
    property var info: null
    property color color: "#45464F"
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0

    implicitWidth: leftPadding + row.implicitWidth + rightPadding
    implicitHeight: topPadding + row.implicitHeight + bottomPadding

    RowLayout {
        id: row
        x: header.leftPadding
        y: header.topPadding
        width: header.width - header.leftPadding - header.rightPadding
        spacing: 8

        KitIcon {
            name: header.info ? header.info.icon || "" : ""
            color: header.color
        }
        TooltipText {
            objectName: "infoHeaderLabel"
            Layout.fillWidth: true
            text: header.info ? header.info.label || "" : ""
            color: header.color
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Item {
            Layout.preferredWidth: 8
        }
    }
}
