import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A payment channel: its icon and name, in the brand text colour while chosen.
CheckoutTile {
    // {name, icon, selected} of CheckoutPageModel.methods.
    property var method: ({})

    title: method.name ?? ""
    leadingIcon: method.icon ?? "payments"
    selected: method.selected === true
    accent: ShellTheme.brandTextColor
    leadingColor: selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
}
