import QtQuick
import Tovra.Views

// The VPN quick option: the VPN switch of the VPN settings; its sheet holds
// the VPN, attached-proxy and stack rows.
QuickOptionCard {
    id: card
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    info: ({ label: "VPN", icon: "stacked_line_chart" })
    checked: model.vpnEnabled
    onToggled: function (on) { model.setVpnEnabled(on) }
    sheetTitle: "VPN"
    sheetItems: Component {
        Column {
            VPNItem { width: parent.width }
            VpnSystemProxyItem { width: parent.width }
            TunStackItem { width: parent.width }
        }
    }
}
