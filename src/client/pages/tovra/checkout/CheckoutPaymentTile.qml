import QtQuick
import Tovra.Pages

// A payment channel: its icon and name, in the brand text colour while chosen.
CheckoutTile {
    // {name, icon, selected} of CheckoutPageModel.methods.
    property var method: ({})

    title: method.name ?? ""
    leadingIcon: method.icon ?? "payments"
    selected: method.selected === true
    accent: ShellTheme.brandTextColor
    leadingColor: selected ? ShellTheme.brandTextColor : ShellTheme.outline
}
