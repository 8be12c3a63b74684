import QtQuick
import Tovra.Views

// The TUN quick option: the TUN switch of the core overrides; its sheet
// holds the TUN and stack rows.
QuickOptionCard {
    id: card
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    info: ({ label: L10n.texts.tun, icon: "stacked_line_chart" })
    checked: model.tunEnabled
    onToggled: function (on) { model.setTunEnabled(on) }
    sheetTitle: L10n.texts.tun
    sheetItems: Component {
        Column {
            TUNItem { width: parent.width }
            TunStackItem { width: parent.width }
        }
    }
}
