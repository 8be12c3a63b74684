import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// The node picker: the display group's nodes with a selection mark and a
// delay pill, a node refresh and a delay test. Its texts are shown as
// written in every language. It takes its values from the home page's model
// once, when it opens; choosing a node hands the name to the home page and
// closes the picker.
Rectangle {
    id: pickerPage

    // The home page's model the picker takes its values from (a test or a
    // benchmark may hand the picker its inputs itself instead).
    property HomePageModel home: null
    // The back button or a choice: the owner closes the picker.
    signal closeRequested
    property alias picker: pickerModel
    readonly property bool compactLayout: width < 640

    color: ShellTheme.pageColor

    NodePickerModel {
        id: pickerModel
        home: pickerPage.home
        onChosen: name => {
            if (pickerPage.home)
                pickerPage.home.chooseNode(name);
            pickerPage.closeRequested();
        }
    }
    Component.onCompleted: pickerModel.start()
    Component.onDestruction: pickerModel.shown = false

    // A round header button; without `tap` it is disabled (icon faded to
    // 32 %, also while it turns). The icon turns while `spinning`, one turn
    // every `turnDuration` ms. Its tooltip shows beside it, before it when
    // `tipBefore`, else after it.
    component NodePickerRoundButton: AbstractButton {
        id: round

        property string tooltip
        property var tap: null
        property string iconName
        property bool spinning: false
        property int turnDuration: 620
        property bool tipBefore: false

        enabled: typeof tap === "function"
        implicitWidth: 42
        implicitHeight: 42
        hoverEnabled: true
        onClicked: tap()

        // Beside the button, at its height, never above or below it: the
        // header lies at the window's top, where the title bar's band
        // covers a popup, and just below it is where the messages show,
        // above every popup (a delay test's own message among them).
        ToolTip {
            objectName: round.objectName + "Tip"
            parent: round
            x: round.tipBefore ? -width - 8 : round.width + 8
            y: Math.round((round.height - height) / 2)
            text: round.tooltip
            visible: round.hovered && round.tooltip.length > 0
            delay: 500
        }
        background: Rectangle {
            radius: width / 2
            color: ShellTheme.panelColor
            border.width: 1
            border.color: ShellTheme.lineColor
        }
        contentItem: Item {
            TurningIcon {
                objectName: "roundIcon"
                anchors.centerIn: parent
                name: round.iconName
                size: 22
                color: ShellTheme.brandTextColor
                opacity: round.enabled ? 1 : 0.32
                turning: round.spinning
                turnDuration: round.turnDuration
            }
        }
    }

    // The rows' entrance: one clock for all of them, from the picker's start.
    // A row built while the picker opens starts its own entrance at the
    // clock's time then: after its pause, 120 ms to fully shown.
    property real entranceClock: 0
    NumberAnimation on entranceClock {
        from: 0
        to: 600
        duration: 600
    }
    // What every row draws alike, worked out once for the picker rather
    // than in each row as it is built.
    readonly property int nameSize: ShellTexts.px(15)
    readonly property int noteSize: ShellTexts.px(12)
    readonly property color selectedRowColor: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.08)
    readonly property color pressedRowColor: ShellTheme.atOpacity(ShellTheme.onSurface, 0.05)
    readonly property color ringColor: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.5)

    function entranceAt(elapsed) {
        if (elapsed <= 0)
            return 0;
        if (elapsed >= 120)
            return 1;
        const rest = 1 - elapsed / 120;
        return 1 - rest * rest * rest;
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: pickerPage.compactLayout ? 12 : 28
        anchors.rightMargin: pickerPage.compactLayout ? 12 : 28
        anchors.topMargin: pickerPage.compactLayout ? 10 : 20
        anchors.bottomMargin: pickerPage.compactLayout ? 10 : 20
        spacing: pickerPage.compactLayout ? 10 : 16

        RowLayout {
            objectName: "pickerHeader"
            Layout.fillWidth: true
            Layout.maximumWidth: 860
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            NodePickerRoundButton {
                objectName: "pickerBack"
                tooltip: "返回"
                iconName: "arrow_back"
                tap: function () { pickerPage.closeRequested() }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "节点选择"
                    font.pixelSize: ShellTexts.px(pickerPage.compactLayout ? 18 : 22)
                    font.weight: Font.Bold
                    color: ShellTheme.onSurface
                }
                Label {
                    id: subtitle
                    objectName: "pickerSubtitle"
                    Layout.fillWidth: true
                    text: pickerModel.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: ShellTexts.px(13)
                    color: pickerModel.busy ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
                    Behavior on text {
                        SequentialAnimation {
                            NumberAnimation { target: subtitle; property: "opacity"; to: 0; duration: 90 }
                            PropertyAction {}
                            NumberAnimation { target: subtitle; property: "opacity"; to: 1; duration: 90 }
                        }
                    }
                }
            }
            NodePickerRoundButton {
                objectName: "pickerRefresh"
                tipBefore: true
                tooltip: "更新节点"
                iconName: "refresh"
                spinning: pickerModel.refreshing
                tap: pickerModel.busy ? null : function () { pickerModel.refresh() }
            }
            NodePickerRoundButton {
                objectName: "pickerTest"
                tipBefore: true
                tooltip: "延迟检测"
                iconName: "bolt"
                spinning: pickerModel.testing
                turnDuration: 520
                tap: pickerModel.busy ? null : function () { pickerModel.testDelay(true) }
            }
        }

        TovraGlassSurface {
            objectName: "pickerCard"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 860
            Layout.alignment: Qt.AlignHCenter
            radius: 24

            // Rows are built as they come into view and read their delay from
            // the model.
            ListView {
                id: list
                objectName: "nodeList"
                anchors.fill: parent
                anchors.margins: 6
                clip: true
                model: pickerModel
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ShellScrollBar {}

                // The row under a press, shown pressed until the press ends.
                property int pressedRow: -1

                // One tap area for every row, under the rows and over the
                // view's visible part: a row is found by where it is pressed.
                MouseArea {
                    parent: list.contentItem
                    x: list.contentX
                    y: list.contentY
                    z: -1
                    width: list.width
                    height: list.height
                    function rowAt(mouse) { return list.indexAt(x + mouse.x, y + mouse.y) }
                    onPressed: mouse => list.pressedRow = rowAt(mouse)
                    onReleased: list.pressedRow = -1
                    onCanceled: list.pressedRow = -1
                    onClicked: mouse => {
                        const row = rowAt(mouse);
                        if (row >= 0)
                            pickerModel.choose(row);
                    }
                }

                // Plain items, not controls: thousands of rows scroll by,
                // and each holds as few items and bindings as its look allows.
                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string name
                    required property string label
                    required property bool selected
                    required property string delayText
                    required property string delayTone
                    readonly property bool noted: selected && pickerModel.chainNote !== ""
                    // The first rows fade and slide in while the picker opens;
                    // rows built later appear at once.
                    property real born: -1
                    readonly property real entrance: born < 0 ? 1
                        : pickerPage.entranceAt(pickerPage.entranceClock - born - Math.min(index * 4, 56))

                    objectName: "node-" + name
                    width: list.width
                    height: noted ? 66 : 54
                    Component.onCompleted: {
                        if (pickerModel.entering && index < 17)
                            born = pickerPage.entranceClock;
                    }
                    radius: 16
                    color: row.selected ? pickerPage.selectedRowColor
                                        : list.pressedRow === row.index ? pickerPage.pressedRowColor : "transparent"

                    Rectangle {
                        visible: row.index > 0
                        x: 52
                        width: parent.width - 64
                        height: 1
                        color: ShellTheme.lineColor
                    }
                    Item {
                        x: 12
                        y: 0.014 * row.height * (1 - row.entrance)
                        width: parent.width - 24
                        height: parent.height
                        opacity: row.entrance

                        // The selection mark: a filled green circle with a
                        // check, else an empty ring.
                        Rectangle {
                            id: mark
                            objectName: "selectMark"
                            property bool selected: row.selected
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            radius: 14
                            color: selected ? ShellTheme.brandGreen : "transparent"
                            border.width: selected ? 0 : 1.5
                            border.color: pickerPage.ringColor
                            Behavior on color { ColorAnimation { duration: 140 } }
                            Text {
                                anchors.centerIn: parent
                                visible: mark.selected
                                font.family: "Material Icons"
                                font.pixelSize: 18
                                // Laid out only where it shows.
                                text: mark.selected ? "check" : ""
                                color: "white"
                            }
                        }
                        Text {
                            id: nodeName
                            objectName: "nodeName"
                            anchors.left: mark.right
                            anchors.leftMargin: 12
                            anchors.right: pill.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: row.noted ? -9 : 0
                            text: row.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            font.pixelSize: pickerPage.nameSize
                            font.weight: row.selected ? Font.Bold : Font.Medium
                            color: ShellTheme.onSurface
                        }
                        Text {
                            objectName: "chainNote"
                            visible: row.noted
                            anchors.left: nodeName.left
                            anchors.top: nodeName.bottom
                            anchors.topMargin: 2
                            text: row.noted ? pickerModel.chainNote : ""
                            font.pixelSize: pickerPage.noteSize
                            color: ShellTheme.onSurfaceVariant
                        }
                        DelayPill {
                            id: pill
                            objectName: "delayPill"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.delayText
                            tone: row.delayTone
                        }
                    }
                }
            }
        }
    }
}
