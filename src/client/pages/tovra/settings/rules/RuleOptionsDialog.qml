import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages

// The choice behind a RuleDropdown: one row per option, the current one
// marked. A row closes it with that row's value (`chosen`); "取消", Escape
// or a tap outside close it without one. It deletes itself once closed.
Dialog {
    id: dialog

    property var value
    // [{value, label, description}]
    property var options: []

    // Emitted after the dialog has closed, only when a row was tapped.
    signal chosen(var value)

    readonly property int selectedIndex: RuleViews.optionIndex(options, value)
    property bool hasChoice: false
    property var choice

    function choose(value) {
        if (hasChoice)
            return;
        hasChoice = true;
        choice = value;
        close();
    }

    Material.accent: ShellTheme.actionBlue
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (Overlay.overlay ? Overlay.overlay.width : 420) - 40)
    padding: 16

    background: Rectangle {
        radius: 22
        color: ShellTheme.surface
        border.width: 1
        border.color: ShellTheme.lineColor
    }

    header: RowLayout {
        spacing: 12

        Rectangle {
            Layout.leftMargin: 20
            Layout.topMargin: 20
            implicitWidth: 38
            implicitHeight: 38
            radius: 13
            color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.12)

            Text {
                anchors.centerIn: parent
                font.family: "Material Icons"
                font.pixelSize: 21
                text: "tune"
                color: ShellTheme.actionBlue
            }
        }

        Label {
            objectName: "optionsTitle"
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.rightMargin: 20
            text: dialog.title
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
        }
    }

    contentItem: Flickable {
        implicitHeight: Math.min(rows.implicitHeight, 420)
        contentWidth: width
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: rows

            width: parent.width

            Repeater {
                model: dialog.options

                Column {
                    required property var modelData
                    required property int index

                    width: rows.width

                    RuleOptionRow {
                        objectName: "optionRow"
                        width: parent.width
                        option: modelData
                        selected: index === dialog.selectedIndex
                        onTapped: dialog.choose(modelData.value)
                    }

                    Rectangle {
                        objectName: "optionDivider"
                        visible: index < dialog.options.length - 1
                        width: parent.width
                        height: 1
                        color: ShellTheme.lineColor
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "optionsCancel"
            flat: true
            text: ShellTexts.tx("取消", "Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    onClosed: {
        if (hasChoice)
            chosen(choice);
        destroy();
    }
}
