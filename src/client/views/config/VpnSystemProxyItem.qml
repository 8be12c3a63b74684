import QtQuick
import Tovra.Views

// The system proxy attached to the VPN (VPN settings).
SwitchSettingItem {
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "vpnSystemProxyItem"
    title: L10n.texts.systemProxy
    subtitle: L10n.texts.systemProxyDesc
    checked: model.vpnSystemProxy
    write: function (on) { model.setVpnSystemProxy(on) }
}
