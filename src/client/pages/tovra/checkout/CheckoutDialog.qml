import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Checkout

// The checkout page over the whole window, in front of the shell. It closes
// once its model has finished (confirmed or back); Escape goes back.
TovraModalDialog {
    id: dialog

    // The CheckoutPageModel made by the order flow.
    required property var model

    dismissible: false
    // Escape is the page's back.
    closePolicy: Popup.CloseOnEscape
    margins: 0
    // The whole window: the page keeps the title bar's band free itself.
    x: 0
    y: 0
    width: viewWidth
    height: windowHeight

    Connections {
        target: dialog.model
        function onFinished() { dialog.finish(true); }
    }

    onFinished: {
        if (model && !model.done)
            model.back();
    }

    contentItem: TovraCheckoutPage {
        objectName: "checkoutPage"
        viewModel: dialog.model
    }
}
