import QtQuick
import Tovra.Views

// The system-proxy switch of the network settings.
SwitchSettingItem {
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "systemProxyItem"
    title: L10n.texts.systemProxy
    subtitle: L10n.texts.systemProxyDesc
    checked: model.systemProxy
    write: function (on) { model.setSystemProxy(on) }
}
