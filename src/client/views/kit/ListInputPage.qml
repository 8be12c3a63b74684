import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A full page that edits a list of unique texts: add and edit through
// AddDialog, select, select all, delete, reorder by a long press and a drag,
// and reset to the list it was given after a confirmation. A back action
// first clears a selection; with none it leaves the page, answering the
// opener with the edited list (the given list itself is never changed).
//
//   navigator.push(listInputPage, { title: "Bypass", items: domains }, (list) => save(list))
CommonPopScope {
    id: page

    property string title
    property var items: []
    // Makes the title view of a row; it gets the row's text as `text`.
    property Component titleDelegate: Component {
        Label {
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }

    readonly property ListInputModel model: inputModel
    // The index of the row being dragged, -1 when none is.
    property int dragFrom: -1

    shouldPop: function () {
        if (inputModel.backAttempt())
            Kit.safeNestedPop(page, inputModel.items)
        return false
    }

    ListInputModel {
        id: inputModel
    }
    Component.onCompleted: inputModel.originItems = page.items || []

    Component {
        id: addDialog
        AddDialog {}
    }

    // Adds an entry, or edits `text` when one is given.
    function addOrEdit(text) {
        const editing = text !== undefined && text !== null
        const navigator = Kit.navigatorOf(page)
        if (!navigator)
            return null
        return navigator.pushRoute(addDialog, {
            title: editing ? L10n.texts.edit : L10n.texts.add,
            valueField: {
                label: L10n.texts.value,
                value: editing ? text : "",
                validator: function (value) { return inputModel.fieldError(value, editing ? text : undefined) }
            }
        }, function (result) {
            if (result === undefined || result === null)
                return
            if (editing)
                inputModel.edit(text, String(result))
            else
                inputModel.add(String(result))
        })
    }

    // The drop index of a pointer at `y` of the list's view: before the row
    // under it when over its upper half, else after it.
    function dropIndexAt(y) {
        const contentY = y + list.contentY
        let at = list.indexAt(list.width / 2, contentY)
        if (at < 0)
            return contentY < list.originY + list.topMargin ? 0 : inputModel.count
        const row = list.itemAtIndex(at)
        return contentY < row.y + row.height / 2 ? at : at + 1
    }

    component EntryRow: ItemPositionProvider {
        id: rowProvider
        required property Item owner
        // The page goes before its rows when it is closed: the rows' bindings
        // then see no owner.
        readonly property ListInputModel listModel: owner ? owner.model : null
        property string text
        property bool selected: false
        readonly property Item row: decorated
        SelectedDecorationListItem {
            id: decorated
            objectName: "listInputRow"
            isSelected: rowProvider.selected
            isSelecting: rowProvider.listModel ? rowProvider.listModel.isSelecting : false
            title: rowProvider.owner ? rowProvider.owner.titleDelegate.createObject(decorated, { text: rowProvider.text }) : null
            onSelected: rowProvider.listModel.toggleSelected(rowProvider.text)
            onPressed: rowProvider.owner.addOrEdit(rowProvider.text)
        }
    }

    CommonScaffold {
        anchors.fill: parent
        title: page.title
        actions: [
            Row {
                objectName: "listInputActions"
                spacing: 0

                CommonMinIconButtonTheme {
                    visible: inputModel.isSelecting || inputModel.isChanged
                    RoundButton {
                        objectName: inputModel.isSelecting ? "listInputDelete" : "listInputReset"
                        Material.background: page.Material.color(Material.Grey, Material.Shade200)
                        contentItem: KitIcon { name: inputModel.isSelecting ? "delete" : "replay"; size: 20 }
                        onClicked: inputModel.isSelecting ? inputModel.deleteSelected() : inputModel.confirmReset()
                    }
                }
                Item { visible: inputModel.isSelecting || inputModel.isChanged; width: 2; height: 1 }
                CommonMinFilledButtonTheme {
                    Button {
                        objectName: inputModel.isSelecting ? "listInputSelectAll" : "listInputAdd"
                        text: inputModel.isSelecting ? L10n.texts.selectAll : L10n.texts.add
                        highlighted: inputModel.isSelecting
                        font.capitalization: Font.MixedCase
                        onClicked: inputModel.isSelecting ? inputModel.selectAll() : page.addOrEdit()
                    }
                }
                Item { width: 8; height: 1 }
            }
        ]
        body: Item {
            NullStatus {
                objectName: "listInputEmpty"
                anchors.fill: parent
                visible: inputModel.count === 0
                label: L10n.texts.noData
                illustration: DataEmptyIllustration {}
            }

            ListView {
                id: list
                objectName: "listInputList"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                topMargin: 16
                bottomMargin: 80
                visible: inputModel.count > 0
                model: inputModel
                interactive: page.dragFrom < 0
                delegate: Item {
                    id: entry
                    required property int index
                    required property string text
                    required property int position
                    required property bool selected
                    width: ListView.view.width
                    implicitHeight: provider.implicitHeight
                    height: implicitHeight
                    opacity: page.dragFrom === index ? 0 : 1

                    EntryRow {
                        id: provider
                        owner: page
                        anchors.fill: parent
                        position: entry.position
                        text: entry.text
                        selected: entry.selected
                    }

                    // A long press starts a drag; a tap does what a tap on the
                    // row does, or toggles the selection on the box.
                    MouseArea {
                        objectName: "listInputRowArea"
                        anchors.fill: parent
                        preventStealing: page.dragFrom >= 0
                        onClicked: function (mouse) {
                            const box = provider.row.checkBox
                            const at = mapToItem(box, mouse.x, mouse.y)
                            if (box.contains(at))
                                provider.row.selected()
                            else
                                provider.row.press()
                        }
                        onPressAndHold: function (mouse) {
                            page.dragFrom = entry.index
                            proxy.grab = mouse.y
                            proxy.follow(mapToItem(list, mouse.x, mouse.y).y)
                        }
                        onPositionChanged: function (mouse) {
                            if (page.dragFrom >= 0)
                                proxy.follow(mapToItem(list, mouse.x, mouse.y).y)
                        }
                        onReleased: function (mouse) {
                            if (page.dragFrom < 0)
                                return
                            const from = page.dragFrom
                            page.dragFrom = -1
                            inputModel.move(from, page.dropIndexAt(mapToItem(list, mouse.x, mouse.y).y))
                        }
                        onCanceled: page.dragFrom = -1
                    }
                }
            }

            // The dragged row, built afresh for the dragged index.
            Loader {
                id: proxy
                objectName: "listInputDragProxy"
                property real grab: 0
                property real pointerY: 0
                active: page.dragFrom >= 0
                x: list.x
                y: list.y + pointerY - grab
                width: list.width
                z: 1
                function follow(y) { pointerY = y }
                sourceComponent: ProxyDecorator {
                    id: decorator
                    objectName: "listInputProxy"
                    width: proxy.width
                    NumberAnimation on animationValue { from: 0; to: 1; duration: 250 }
                    EntryRow {
                        owner: page
                        position: inputModel.positionOf(page.dragFrom, inputModel.count)
                        text: inputModel.items[page.dragFrom] || ""
                        selected: inputModel.selection.indexOf(inputModel.items[page.dragFrom]) >= 0
                    }
                }
            }
        }
    }
}
