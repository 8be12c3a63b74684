import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A title bar of the kit: a leading view, or with `automaticBack` a back
// arrow when there is a page to return to (read once, when the bar is
// built); the title, at the start or centred; and the actions (its
// children), laid out as an ActionRow. Colour changes are animated.
Rectangle {
    id: bar

    property string title
    property bool centerTitle: false
    property bool automaticBack: true
    property Item leading: null
    property real titleFontSize: 22
    property bool showsBack: false
    readonly property Item actionRow: actionRow

    default property alias actionItems: actionRow.data

    implicitHeight: 56
    color: "transparent"

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: leadingHolder
            Layout.fillHeight: true
            Layout.preferredWidth: visible ? 56 : 0
            visible: bar.leading !== null || bar.showsBack

            ToolButton {
                objectName: "kitBackButton"
                anchors.centerIn: parent
                visible: bar.leading === null && bar.showsBack
                contentItem: KitIcon { name: "arrow_back" }
                Accessible.name: "Back"
                onClicked: {
                    const navigator = Kit.navigatorOf(bar)
                    if (navigator)
                        navigator.maybePop(undefined)
                }
            }
        }

        Item {
            id: titleArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: leadingHolder.visible ? 0 : 16

            Label {
                objectName: "kitTitle"
                text: bar.title
                font.pixelSize: bar.titleFontSize
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, bar.centerTitle ? bar.width - 2 * Math.max(titleArea.x, bar.width - titleArea.x - titleArea.width) : titleArea.width)
                // Centred in the whole bar, whatever stands beside it.
                x: bar.centerTitle ? (bar.width - width) / 2 - titleArea.x : 0
            }
        }

        ActionRow {
            id: actionRow
            objectName: "kitActionRow"
            Layout.alignment: Qt.AlignVCenter
        }
    }

    onLeadingChanged: {
        if (leading) {
            leading.parent = leadingHolder
            leading.anchors.centerIn = leadingHolder
        }
    }

    Component.onCompleted: {
        if (automaticBack) {
            const navigator = Kit.navigatorOf(bar)
            showsBack = navigator !== null && navigator.impliesBack(bar)
        }
    }
}
