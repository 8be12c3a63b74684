import QtQuick
import QtQuick.Controls
import Tovra.Views

// A dialog that picks one of `options`: one radio row per option, in order,
// named by `textBuilder`, the row of `value` checked and scrolled into view.
// Tapping a row, or changing the radios, closes it with that option; it has
// no action row.
//
//   navigator.pushRoute(optionsDialog, { title: "Stack", options: ["gvisor", "system"], value: "system" }, done)
DialogRoute {
    id: dialog

    property var options: []
    property var value
    property var textBuilder: function (option) { return String(option) }

    Item {
        width: parent ? parent.width : 0
        implicitHeight: column.implicitHeight + 32

        Column {
            id: column
            objectName: "optionsColumn"
            x: 8
            y: 16
            width: parent.width - 16

            Repeater {
                id: repeater
                model: dialog.options
                delegate: ListItem {
                    required property var modelData
                    required property int index
                    objectName: "optionRow"
                    width: column.width
                    title: dialog.textBuilder(modelData)
                    leftPadding: 12
                    rightPadding: 16
                    topPadding: 0
                    bottomPadding: 0
                    horizontalTitleGap: 8
                    minVerticalPadding: 12
                    delegate: ({
                        type: "radio",
                        value: modelData,
                        groupValue: dialog.value,
                        onTap: function () { dialog.close(modelData) },
                        onGroupChanged: function (value) { dialog.close(value) }
                    })
                }
            }
        }
    }

    // The current option's row in view, once the rows are laid out.
    function revealCurrent() {
        const index = options ? options.indexOf(value) : -1
        const row = index >= 0 ? repeater.itemAt(index) : null
        const area = frame.contentArea
        if (!row || !area)
            return
        column.forceLayout()
        // The rows are the first content of the dialog's scrolling area.
        const top = column.y + row.y
        const bottom = top + row.height
        const end = Math.max(0, column.implicitHeight + 32 - area.height)
        if (top < area.contentY)
            area.contentY = Math.min(top, end)
        else if (bottom > area.contentY + area.height)
            area.contentY = Math.min(bottom - area.height, end)
    }

    Component.onCompleted: Qt.callLater(revealCurrent)
    // The dialog settles its height after the first frame.
    Connections {
        target: dialog.frame.contentArea
        function onHeightChanged() { dialog.revealCurrent() }
    }
}
