import QtQuick
import QtQuick.Controls
import Tovra.Views

// The domains that bypass the system proxy, edited on the list input page;
// the list the page hands back replaces them.
ListItem {
    id: row
    readonly property NetworkSettingsModel model: NetworkSettingsModel {}
    objectName: "bypassDomainItem"
    title: L10n.texts.bypassDomain
    subtitle: L10n.texts.bypassDomainDesc
    leftPadding: 16
    rightPadding: 16
    minVerticalPadding: 12
    delegate: ({
        type: "open",
        page: bypassPage,
        onChanged: function (list) { row.model.setBypassDomain(list) }
    })

    Component {
        id: bypassPage
        ListInputPage {
            objectName: "bypassDomainPage"
            title: L10n.texts.bypassDomain
            items: row.model.bypassDomain
        }
    }
}
