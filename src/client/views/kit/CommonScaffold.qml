import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// The kit's page frame: a 56-high title bar (built from `title` and
// `actions`, or `appBar` as given), a thin progress bar along its lower edge
// while `loading`, a strip of deletable keyword chips, and `body` filling the
// rest.
//
//   CommonScaffold { title: "Rules"; actions: [ToolButton {...}]; body: RulesList {} }
Item {
    id: scaffold

    // A ready-made title bar; when given, `title` and `actions` are not used.
    property Item appBar: null
    property string title
    property list<Item> actions
    property Item body: null
    property bool loading: false
    property var keywords: []

    // Removes the first occurrence of the keyword; an unknown one changes
    // nothing.
    function deleteKeyword(keyword) {
        const index = keywords.indexOf(keyword)
        if (index < 0)
            return
        const next = keywords.slice()
        next.splice(index, 1)
        keywords = next
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: titleArea
            objectName: "scaffoldTitleArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 56

            Loader {
                id: defaultBar
                active: scaffold.appBar === null
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 56
                sourceComponent: KitTitleBar {
                    objectName: "scaffoldTitleBar"
                    title: scaffold.title
                    color: scaffold.Material.background
                }
                onLoaded: scaffold.place()
            }

            ProgressBar {
                objectName: "scaffoldProgress"
                visible: scaffold.loading
                indeterminate: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                z: 1
            }
        }

        Flow {
            objectName: "scaffoldKeywords"
            visible: scaffold.keywords.length > 0
            Layout.fillWidth: true
            Layout.margins: visible ? 16 : 0
            Layout.preferredHeight: visible ? implicitHeight : 0
            spacing: 8

            Repeater {
                model: scaffold.keywords
                delegate: CommonChip {
                    required property var modelData
                    objectName: "scaffoldKeyword"
                    label: modelData
                    type: Enums.ChipType.delete_
                    onDeleted: scaffold.deleteKeyword(modelData)
                }
            }
        }

        Item {
            id: bodyHolder
            objectName: "scaffoldBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    function place() {
        if (appBar) {
            appBar.parent = titleArea
            appBar.anchors.left = titleArea.left
            appBar.anchors.right = titleArea.right
            appBar.anchors.bottom = titleArea.bottom
        } else if (defaultBar.item) {
            for (let i = 0; i < actions.length; ++i)
                actions[i].parent = defaultBar.item.actionRow
        }
        if (body) {
            body.parent = bodyHolder
            body.anchors.fill = bodyHolder
        }
    }

    onAppBarChanged: place()
    onBodyChanged: place()
    onActionsChanged: place()
    Component.onCompleted: place()
}
