import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The choice behind a RuleDropdown: one row per option, the current one
// marked. A row finishes it with that row's value as {value}; "取消", Escape
// or a tap outside close it without one. By the keys: the current row has
// them as it opens; the arrows go to the row above or below, Home and End to
// the first and the last (the body scrolls to show it), Enter or Space picks
// the row that has them, Tab goes on to "取消".
TovraDialogFrame {
    id: dialog

    property var value
    // [{value, label, description}]
    property var options: []

    readonly property int selectedIndex: RuleViews.optionIndex(options, value)

    function choose(value) {
        finish({ value: value });
    }

    // The row of the option at `index`, once made.
    function rowAt(index) {
        const entry = optionRepeater.itemAt(index);
        return entry ? entry.row : null;
    }
    // Moves the keys to the row at `index` (kept within the list) and
    // scrolls the body to show it whole.
    function focusRow(index) {
        const row = rowAt(Math.max(0, Math.min(options.length - 1, index)));
        if (!row)
            return;
        row.forceActiveFocus(Qt.TabFocusReason);
        reveal(row);
    }
    function reveal(item) {
        for (let view = item.parent; view; view = view.parent) {
            if (view.objectName !== "frameBody")
                continue;
            const top = item.mapToItem(view.contentItem, 0, 0).y;
            const bottom = top + item.height;
            const limit = Math.max(0, view.contentHeight - view.height);
            if (top < view.contentY)
                view.contentY = Math.max(0, top);
            else if (bottom > view.contentY + view.height)
                view.contentY = Math.min(limit, bottom - view.height);
            return;
        }
    }
    // The arrows, Home and End on a row.
    function navigate(index, event) {
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier | Qt.ShiftModifier)) === 0;
        if (!plain)
            return;
        let next = -1;
        if (event.key === Qt.Key_Up)
            next = index - 1;
        else if (event.key === Qt.Key_Down)
            next = index + 1;
        else if (event.key === Qt.Key_Home)
            next = 0;
        else if (event.key === Qt.Key_End)
            next = options.length - 1;
        else
            return;
        event.accepted = true;
        focusRow(next);
    }

    initialFocus: optionRepeater.count > 0 ? rowAt(Math.max(0, selectedIndex)) : null

    iconName: "tune"
    accentColor: ShellTheme.actionBlue
    maxWidth: 420
    bodyMaxHeight: 420

    Column {
        id: rows

        width: parent.width

        Repeater {
            id: optionRepeater

            model: dialog.options

            Column {
                required property var modelData
                required property int index
                readonly property alias row: optionRow

                width: rows.width

                RuleOptionRow {
                    id: optionRow

                    objectName: "optionRow"
                    width: parent.width
                    option: modelData
                    selected: index === dialog.selectedIndex
                    onTapped: dialog.choose(modelData.value)
                    Keys.onPressed: event => dialog.navigate(index, event)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            dialog.reveal(optionRow);
                    }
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

    actions: [
        Button {
            objectName: "optionsCancel"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            Material.foreground: ShellTheme.actionTextColor
            text: ShellTexts.tx("取消", "Cancel")
            onClicked: dialog.close()
        }
    ]
}
