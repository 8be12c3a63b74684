import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// A period on offer: its label over its price, orange while chosen.
CheckoutTile {
    // {label, price, selected} of CheckoutPageModel.periods.
    property var period: ({})

    title: period.label ?? ""
    subtitle: period.price ?? ""
    selected: period.selected === true
    accent: "#FF8A00"
}
