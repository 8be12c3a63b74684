import QtQuick

// A scrolling list of rows that builds each row only when it comes into view:
// entry i is made from rows[i] (a Component).
//
//   ListSectionView { rows: [tunRow, ipv6Row] }
ListView {
    id: view

    property list<Component> rows

    model: rows.length
    delegate: Loader {
        required property int index
        objectName: "sectionViewEntry"
        width: ListView.view.width
        sourceComponent: view.rows[index]
    }
}
