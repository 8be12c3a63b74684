import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages

// Stands in for the store page until it is built.
Item {
    id: page

    property var plans: []
    property bool loading: false
    property bool busy: false

    signal refresh
    signal buy(var plan)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        TovraPageTitle {
            text: ShellTexts.lx("商城")
        }
        BusyIndicator {
            visible: page.loading
            running: visible
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
