import QtQuick
import Tovra.Views

// The TUN switch of the core overrides.
SwitchSettingItem {
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "tunItem"
    title: L10n.texts.tun
    subtitle: L10n.texts.tunDesc
    checked: model.tunEnabled
    write: function (on) { model.setTunEnabled(on) }
}
