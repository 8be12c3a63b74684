import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// Stands in for the home page's notices until they are built: one line of
// what the notice says and, when it has one, its action. `kind` names the
// notice: "banned", "expiring", "loading", "noPlan", "reset" or "checkIn".
Rectangle {
    id: notice

    property string kind
    property string text
    // The action's label and function; no button without a function.
    property string actionLabel
    property var action: null
    property string actionName: ""

    implicitHeight: 48
    radius: 14
    color: ShellTheme.panelColor
    border.color: ShellTheme.lineColor

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        Label {
            Layout.fillWidth: true
            text: notice.text
            elide: Text.ElideRight
            color: ShellTheme.onSurface
        }
        Button {
            objectName: notice.actionName
            visible: typeof notice.action === "function"
            flat: true
            text: notice.actionLabel
            onClicked: notice.action()
        }
    }
}
