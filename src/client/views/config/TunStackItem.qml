import QtQuick
import Tovra.Views

// The TUN stack of the core overrides, chosen in the options dialog; the
// subtitle is the stack's own name, not translated.
ListItem {
    id: row
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "tunStackItem"
    title: L10n.texts.stackMode
    subtitle: model.tunStack
    leftPadding: 16
    rightPadding: 16
    minVerticalPadding: 12
    delegate: ({
        type: "options",
        title: L10n.texts.stackMode,
        options: row.model.tunStacks,
        value: row.model.tunStack,
        textBuilder: function (stack) { return stack },
        onChanged: function (stack) { row.model.setTunStack(stack) }
    })
}
