import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Views
// The view model's type: the page's folder is not the module's root.
import Tovra.Pages.Example

// The example every page follows: everything shown comes from the view model
// (cells) or from L10n (texts); nothing is decided here.
Page {
    id: page

    required property ExampleViewModel viewModel

    title: L10n.texts.outboundMode

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "title"
            text: page.title
            font.pixelSize: 22
        }
        Label {
            objectName: "mode"
            // The mode's name in the user's language, then its text form.
            text: L10n.texts[page.viewModel.modeText] + " (" + page.viewModel.modeText + ")"
        }
        Label {
            objectName: "port"
            text: L10n.texts.port + ": " + page.viewModel.tray.port
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
