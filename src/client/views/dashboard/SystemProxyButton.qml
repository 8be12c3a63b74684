import QtQuick
import Tovra.Views

// The system-proxy quick option: the system-proxy switch of the network
// settings; its sheet holds the system-proxy and bypass rows.
QuickOptionCard {
    id: card
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    info: ({ label: L10n.texts.systemProxy, icon: "shuffle" })
    compactSwitch: true
    checked: model.systemProxy
    onToggled: function (on) { model.setSystemProxy(on) }
    sheetTitle: L10n.texts.systemProxy
    sheetItems: Component {
        Column {
            SystemProxyItem { width: parent.width }
            BypassDomainItem { width: parent.width }
        }
    }
}
