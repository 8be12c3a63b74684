import QtQuick
import Tovra.Views

// The VPN switch of the VPN settings.
SwitchSettingItem {
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "vpnItem"
    title: "VPN"
    subtitle: L10n.texts.vpnEnableDesc
    checked: model.vpnEnabled
    write: function (on) { model.setVpnEnabled(on) }
}
