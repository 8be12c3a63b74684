import QtQuick
import QtQuick.Controls.Material

// Rows of one section, one under the other, with a full-width divider that
// takes no height between every two neighbours (none before the first or
// after the last). `entries` is what is laid out: the rows in order with the
// dividers between them.
//
//   ListSection { width: 360; rows: [ListItem { title: "TUN" }, ListItem { title: "IPv6" }] }
Column {
    id: section

    property list<Item> rows
    property var entries: []

    Component {
        id: dividerComponent
        Item {
            readonly property bool isSectionDivider: true
            objectName: "sectionDivider"
            width: section.width
            height: 0
            Rectangle {
                width: parent.width
                height: 1
                y: -0.5
                color: section.Material.dividerColor
            }
        }
    }

    function rebuild() {
        for (const entry of entries)
            if (entry && entry.isSectionDivider === true)
                entry.destroy()
        const out = []
        // Parented in order: the column lays its children out in that order.
        for (let i = 0; i < rows.length; ++i) {
            if (i > 0)
                out.push(dividerComponent.createObject(section))
            const row = rows[i]
            row.parent = section
            row.width = Qt.binding(function () { return section.width })
            out.push(row)
        }
        entries = out
    }

    onRowsChanged: rebuild()
    Component.onCompleted: rebuild()
}
